// Slot 10's object view distance gate with a table of distances and settings,
// the flag word around the base BeforeRender, and the probes' lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/render_gate.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/actors/common/tree.h"
#include "src/camera/camera.h"
#include "src/framework/actor.h"
#include "src/level/level_objects.h"
#include "src/models/model.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "test_wraps.h"

namespace {

// An actor as the gate sees it: a zeroed actor record whose fields the
// framework's accessors read.
struct GateActor {
    // Raw zero bytes, so no actor constructor runs and make can return the record by value.
    alignas(dActor_c) u8 bytes[sizeof(dActor_c)] = {};
    dActor_c& actor() { return *reinterpret_cast<dActor_c*>(bytes); }
    u32& flags() { return actor().actorFlags; }
};

dActor_c* as_actor(GateActor* a) { return &a->actor(); }

// The level's camera: a record on the camera's table, published as the
// level's own (or none); its target is the look-at point.
alignas(Camera) u8 g_camera_record[sizeof(Camera)];
Camera& camera() { return *reinterpret_cast<Camera*>(g_camera_record); }
// The record must begin with the camera's table word, so that is copied in before the target is
// set. With present false the record is filled all the same, but the level names no camera and the
// gate has no point to measure from.
void set_camera(bool present, fx32 x, fx32 y, fx32 z) {
    const u32 table = camera_table().address();
    std::memcpy(g_camera_record, &table, 4);
    camera().mTarget = {x, y, z};
    level_object_state().camera = present ? g_camera_record : nullptr;
}
int g_base_calls;
// Keeps the value of the last base call, so it says nothing about a case in which the base did not
// run.
u32 g_flags_seen_by_base;

// Only its address matters: the probe's line prints it as the model's file.
const char g_tree_file[] = "tree";

// A model holding the tree's file, its transforms at 0x5000 and its
// translation (3, -7, 9) and a bit.
Model& probed_model() {
    static Model model;
    // The set-up runs on the first call only, and the model keeps one address, which the expected
    // line prints.
    static const bool made = [] {
        model.Model::Construct();
        model.data.file = reinterpret_cast<u8*>(const_cast<char*>(g_tree_file));
        // A made-up address, there only to be printed; no matrices lie behind it.
        model.data.matrices = reinterpret_cast<Matrix4x3*>(std::uintptr_t{0x5000});
        // The translation has 12 fraction bits and the line prints whole units: (9 << 12) + 100 is
        // expected as 9, the 100/4096 being dropped.
        model.transform.m[3][0] = 3 << 12;
        model.transform.m[3][1] = -(7 << 12);
        model.transform.m[3][2] = (9 << 12) + 100;
        return true;
    }();
    (void)made;
    return model;
}

// How often the model probe ran and the tree class's Render.
int g_model_probes;
int g_tree_renders;
u8 g_model_probe_variant;

}  // namespace

// The actor base's BeforeRender (it refuses with flag bit 5, or bits 1 and 3
// together), noted with the flag word it sees on its way to its own body.
extern "C" {
bool REAL_dactor_before_render(dActor_c* actor);
bool WRAP_dactor_before_render(dActor_c* actor) {
    ++g_base_calls;
    // Read before the call goes on, because the gate puts the actor's own word back before it
    // returns and a look afterwards would miss the change.
    g_flags_seen_by_base = actor->actorFlags;
    return REAL_dactor_before_render(actor);
}
}
// Unlike the wrappers around it, this forwards nothing: it counts the call and keeps the variant
// byte. It stands outside the unnamed namespace so that the probe code's call can link to it.
void model_probe(Model*, u8 variant) {
    ++g_model_probes;
    g_model_probe_variant = variant;
}
// The tree class's Render entry, counted on its way to its own body.
extern "C" {
s32 REAL_datree_render(daTree_c* tree);
s32 WRAP_datree_render(daTree_c* tree) {
    ++g_tree_renders;
    return REAL_datree_render(tree);
}
}

namespace {

GateActor make(u16 id, fx32 x, fx32 y, fx32 z, u32 flags) {
    GateActor a;
    a.actor().profileId = id;
    a.actor().position = {x, y, z};
    a.actor().actorFlags = flags;
    return a;
}

// With 12 fraction bits, 2000 * U + 1 lies 1/4096 of a unit beyond 2000. A signed 32-bit value
// ends just below 524288 units, so the 400000 used for far actors still fits with the look-at
// point added.
constexpr fx32 U = 4096;  // one world unit

TEST(ObjectDistance, LimitsBySetting) {
    // Indexed by setting. -1 means the gate leaves the actor to the base as it is, while 0 means
    // no limit with the gate still at work: in the cases below, setting 4 lifts the range rule and
    // setting 0 does not.
    const int want[] = {-1, 2000, 6000, 16000, 0, -1, -1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(object_distance_limit(i), want[i]) << i;
    EXPECT_EQ(object_distance_limit(-1), -1);
}

struct GateCase {
    const char* name;
    const char* setting;  // VORNAX_OBJECT_DISTANCE
    bool camera;
    u16 id;
    // Added to the look-at point to place the actor, so the distance measured is that of (dx, dy,
    // dz) wherever the camera looks.
    fx32 dx, dy, dz;  // from the look-at point
    u32 flags;
    bool drawn;
    // Tells apart the two ways of not being drawn: a cull answers false without calling the base,
    // while a refusal by the base comes after one call.
    bool base_runs;
    u32 flags_at_base;
};

TEST(ObjectDistance, GateByDistanceSettingAndId) {
    // Bits 1 and 3 together hide an actor by the game's own range rule.
    const u32 hidden = 0xA;
    // The diagonal case shows that the straight-line distance counts: 1200 and 1600 give exactly
    // 2000, which is still drawn, though their sum is 2800. The limit itself is inside, and the
    // smallest step beyond it is culled.
    const GateCase cases[] = {
        {"setting 1 at the limit", "1", true, 10, 2000 * U, 0, 0, 0, true, true, 0},
        {"setting 1 one unit beyond", "1", true, 10, 2001 * U, 0, 0, 0, false, false, 0},
        {"setting 1 a fraction beyond", "1", true, 10, 2000 * U + 1, 0, 0, 0, false, false, 0},
        {"setting 1 on the diagonal", "1", true, 10, 1200 * U, -1600 * U, 0, 0, true, true, 0},
        {"setting 1 along z, negative", "1", true, 10, 0, 0, -2001 * U, 0, false, false, 0},
        {"setting 2 at the limit", "2", true, 10, 0, 6000 * U, 0, 0, true, true, 0},
        {"setting 2 beyond", "2", true, 10, 0, 6001 * U, 0, 0, false, false, 0},
        {"setting 3 at the limit", "3", true, 10, 0, 0, 16000 * U, 0, true, true, 0},
        {"setting 3 beyond", "3", true, 10, 0, 0, 16001 * U, 0, false, false, 0},
        {"setting 4 far away", "4", true, 10, 400000 * U, 0, 0, 0, true, true, 0},
        {"setting 4 lifts the range rule", "4", true, 10, 30000 * U, 0, 0, hidden, true, true, 0x2},
        {"setting 1 near lifts the range rule", "1", true, 10, 10 * U, 0, 0, hidden | 0x100, true, true, 0x102},
        {"bit 5 still refuses", "4", true, 10, 0, 0, 0, 0x20, false, true, 0x20},
        {"setting 0 keeps the range rule", "0", true, 10, 0, 0, 0, hidden, false, true, hidden},
        {"setting 0 does not cull", "0", true, 10, 400000 * U, 0, 0, 0, true, true, 0},
        {"no camera: base as is", "1", false, 10, 400000 * U, 0, 0, hidden, false, true, hidden},
        {"id 331 is not culled", "1", true, 331, 400000 * U, 0, 0, 0, true, true, 0},
        {"id 331 keeps the range rule", "4", true, 331, 0, 0, 0, hidden, false, true, hidden},
        {"id 330 is culled", "1", true, 330, 400000 * U, 0, 0, 0, false, false, 0},
    };
    // Off the origin and with a fraction of 17/4096 on x, so measuring from the origin, or from a
    // rounded target, would push the first case past its limit.
    const fx32 look[3] = {123 * U + 17, -40 * U, 5 * U};
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        env_set("VORNAX_OBJECT_DISTANCE", c.setting);
        set_camera(c.camera, look[0], look[1], look[2]);
        GateActor a = make(c.id, look[0] + c.dx, look[1] + c.dy, look[2] + c.dz, c.flags);
        g_base_calls = 0;
        EXPECT_EQ(object_distance_gate(as_actor(&a)), c.drawn);
        EXPECT_EQ(g_base_calls, c.base_runs ? 1 : 0);
        if (c.base_runs) {
            EXPECT_EQ(g_flags_seen_by_base, c.flags_at_base);
        }
        // Bit 3 is dropped for the base call only: a word of 0xA is seen there as 0x2 and must
        // read 0xA again here. A culled actor's word has to be unchanged as well.
        EXPECT_EQ(a.flags(), c.flags) << "the flag word is stored back whole";
    }
    // The variable and the level's camera outlive the test, so both are cleared for whatever runs
    // next in this process.
    env_unset("VORNAX_OBJECT_DISTANCE");
    set_camera(false, 0, 0, 0);
}

TEST(ObjectDistance, CulledLineOnceAndOnlyUnderTheProbe) {
    for (const bool probe : {false, true}) {
        SCOPED_TRACE(probe ? "VORNAX_GAMEPLAY_PROBE set" : "VORNAX_GAMEPLAY_PROBE unset");
        // The line comes once a process, so each setting of the probe needs a process of its own.
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            env_set("VORNAX_OBJECT_DISTANCE", "2");
            if (probe) env_set("VORNAX_GAMEPLAY_PROBE", "1");
            set_camera(true, 0, 0, 0);
            GateActor far = make(77, 7000 * U, 0, 0, 0);
            GateActor far2 = make(78, 0, 9000 * U, 0, 0);
            StderrCapture err;
            // Both actors lie beyond 6000 units. The one with id 78 goes first, so the line must
            // name 78, and the cull of 77 must add none.
            object_distance_gate(as_actor(&far2));
            object_distance_gate(as_actor(&far));
            c.eq(err.text(), std::string(probe ? "[object-distance] culled actor=78 limit=6000\n" : ""),
                 "the first cull's line under the probe, no other");
        });
    }
}

struct ProbeCase {
    const char* value;  // VORNAX_ACTOR_PROBE, null for unset
    bool bren;
    bool actor;
};

TEST(ActorProbes, SwitchDecidesWhichLinesPrint) {
    // The [actor] line is expected for every value that is set, even the empty one. The [bren]
    // line is expected for 2 and 20 but not for x2, where the digit is not at the start.
    const ProbeCase cases[] = {
        {nullptr, false, false}, {"1", false, true}, {"2", true, true}, {"20", true, true}, {"", false, true},
        {"x2", false, true},
    };
    for (const ProbeCase& pc : cases) {
        SCOPED_TRACE(pc.value ? pc.value : "(unset)");
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (pc.value) {
                env_set("VORNAX_ACTOR_PROBE", pc.value);
            } else {
                env_unset("VORNAX_ACTOR_PROBE");
            }
            // With no distance setting the gate culls nothing, so the result and the line depend
            // on the base alone.
            env_unset("VORNAX_OBJECT_DISTANCE");
            // 0x1114 has bits 2, 4, 8 and 12 set and none of those the base refuses on, so the
            // result is 1; the line prints the word as eight hex digits.
            GateActor a = make(42, 0, 0, 0, 0x1114);
            // Kept at an eighth of the world's scale: area -3, radius 150,
            // cull 4000, camera-space (10, -20, 30) in whole units.
            a.actor().area = -3;
            // A shift of 9 is one unit's 12 bits less 3 for the eighth: 150 << 9 is 76800, and
            // 76800 * 8 / 4096 is 150 again.
            a.actor().clipRadius = 150 << 9;
            a.actor().clipFarDist = 4000 << 9;
            a.actor().cameraPosition = {10 << 9, -20 << 9, 30 << 9};
            Model& model = probed_model();
            static const char name[] = "TREE";
            // Put together at run time because the model's and the file's addresses differ from
            // run to run.
            char want_actor[200];
            std::snprintf(want_actor, sizeof want_actor,
                          "[actor] TREE              model %p file %p transforms %p mat.t (3,-7,9) scene\n",
                          static_cast<void*>(&model), static_cast<const void*>(g_tree_file),
                          reinterpret_cast<const void*>(0x5000));
            StdoutCapture out;
            c.eq(actor_before_render(as_actor(&a)), true, "result");
            // The same id and the same name are each reported twice, yet one line of each is
            // expected: the probes remember what they have printed.
            actor_before_render(as_actor(&a));
            actor_probe_report(name, &model);
            actor_probe_report(name, &model);
            const std::string bren = "[bren] id  42 -> 1  flags 00001114 area -3 radius 150 cull 4000 view (10,-20,30)\n";
            c.eq(out.text(), (pc.bren ? bren : "") + (pc.actor ? std::string(want_actor) : ""), "lines");
        });
    }
}

TEST(ActorProbes, ListsFullRepeatTheirLines) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ACTOR_PROBE", "2");
        env_unset("VORNAX_OBJECT_DISTANCE");
        // Each name has a buffer of its own that lasts for the whole run, so the names differ both
        // in address and in text.
        static char names[40][8];
        Model& model = probed_model();
        StdoutCapture out;
        for (int i = 0; i < 40; ++i) {
            std::snprintf(names[i], sizeof names[i], "N%d", i);
            actor_probe_report(names[i], &model);
        }
        // The first 32 are remembered; the other eight print on every call.
        actor_probe_report(names[0], &model);
        actor_probe_report(names[35], &model);
        // Ids: 64 remembered, the 65th reported again.
        for (int id = 1; id <= 65; ++id) {
            GateActor a = make(static_cast<u16>(id), 0, 0, 0, 0);
            actor_before_render(as_actor(&a));
        }
        GateActor again1 = make(1, 0, 0, 0, 0), again65 = make(65, 0, 0, 0, 0);
        actor_before_render(as_actor(&again1));
        actor_before_render(as_actor(&again65));
        const std::string text = out.text();
        auto count = [&](const std::string& part) {
            int n = 0;
            for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
            return n;
        };
        c.eq(count("[actor] N0 "), 1, "remembered name");
        c.eq(count("[actor] N35 "), 2, "name beyond the list");
        // Forty names once each, and N35 a second time, make 41; the second N0 adds nothing.
        c.eq(count("[actor] "), 41, "actor lines");
        c.eq(count("[bren] id   1 "), 1, "remembered id");
        c.eq(count("[bren] id  65 "), 2, "id beyond the list");
        // Ids 1 to 65 give 65 lines and the second 65 one more, while the second 1 stays silent.
        c.eq(count("[bren] "), 66, "bren lines");
    });
}

// Trees placed as the class places them, on a game heap: each tree's record
// keeps its position at an eighth of the scale, raised by 0x1E000 (before the
// shift). Variant 2 gets two trees, variant 4 seventy.
struct PlacedTree {
    alignas(daTree_c) u8 bytes[sizeof(daTree_c)] = {};
    daTree_c* tree() { return reinterpret_cast<daTree_c*>(bytes); }
};
// Gives back a tree of variant 2 for the render calls, or null if the heap cannot be installed.
daTree_c* place_trees() {
    constexpr u32 kHeapBytes = 1u << 20;
    if (!game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes)) return nullptr;
    // Room for 2 + 70 trees, held for the rest of the process because the class's list goes on
    // using them after this returns.
    static PlacedTree* trees = static_cast<PlacedTree*>(low_alloc(72 * sizeof(PlacedTree), 16, "test trees"));
    auto place = [](PlacedTree& t, u32 param, fx32 x, fx32 y, fx32 z) {
        new (&t) PlacedTree();
        // The param, with the variant from bit 4 up, and the position have to be in place before
        // InitResources, which files the tree under its variant and works out the record.
        t.tree()->param = param;
        t.tree()->position = {x, y, z};
        t.tree()->InitResources();
    };
    // The list keeps the last placed first: its records read (4096, 0x1F000,
    // -4096), then (-1, 0x1DFFF, 1).
    place(trees[0], 2 << 4, -8, 0xD1FF8, 8);
    // For y, 0xDA000 + 0x1E000 is 0xF8000, and a shift right by 3 gives the record's 0x1F000.
    place(trees[1], 2 << 4, 4096 << 3, 0xDA000, -4096 << 3);
    for (int i = 0; i < 70; ++i) place(trees[2 + i], 0x40, 4096 << 3, 0xDA000, -4096 << 3);
    return trees[1].tree();
}

TEST(ActorProbes, TreeProbe) {
    struct TreeCase {
        const char* value;
        bool lines;
        int model_probes;
    };
    // Only the value 2 brings in the model probe, once per render call, hence 2 for the two calls
    // below.
    const TreeCase cases[] = {{nullptr, false, 0}, {"1", true, 0}, {"2", true, 2}};
    for (const TreeCase& tc : cases) {
        SCOPED_TRACE(tc.value ? tc.value : "(unset)");
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (tc.value) {
                env_set("VORNAX_TREE_PROBE", tc.value);
            } else {
                env_unset("VORNAX_TREE_PROBE");
            }
            daTree_c* tree = place_trees();
            c.expect(tree != nullptr, "the trees are placed");
            if (!tree) return;
            StdoutCapture out;
            // The class's Render has to run and its 1 come through whether the probe is on or off,
            // while the listing is printed once for the two calls.
            c.eq(tree_render_probe(tree), 1, "the class's Render result");
            c.eq(tree_render_probe(tree), 1, "second call");
            c.eq(g_tree_renders, 2, "the class's Render ran each time");
            std::string v4 = "[tree] variant 4:";
            // Seventy trees were placed under variant 4, but the listing stops at 64 and its
            // bracketed count says 64 too.
            for (int i = 0; i < 64; ++i) v4 += " (8,8,-8)";
            v4 += "  [64]\n";
            // (4096*8)/4096 = 8; ((0x1E000+4096)*8 - 0xF0000)/4096 = 8; -1*8/4096 rounds toward 0.
            const std::string want = "[tree] variant 0:  [0]\n[tree] variant 1:  [0]\n"
                                     "[tree] variant 2: (8,8,-8) (0,0,0)  [2]\n[tree] variant 3:  [0]\n" +
                                     v4;
            // The second tree of variant 2 has y = 0x1DFFF * 8 - 0xF0000 = -8, which division
            // turns into 0; a shift right by 12 would print -1.
            c.eq(out.text(), tc.lines ? want : std::string(""), "lines");
            c.eq(g_model_probes, tc.model_probes, "model probes");
            // Looked at only if the probe ran, since the byte is otherwise still its initial 0;
            // the cast has it compared as a number and not as a character.
            if (tc.model_probes) c.eq(static_cast<int>(g_model_probe_variant), 2, "variant byte");
        });
    }
}

}  // namespace
