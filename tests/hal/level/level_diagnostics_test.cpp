// The level diagnostics: the debug spawn's list and refusals, the path binding
// guard, the entrance getters and the FX trace level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hal/level/level_diagnostics.h"
#include "hal/level/level_diagnostics_services.h"
#include "src/framework/bg_actor.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "qvo/backup/backup_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"
#include "hosting/overlays/overlay_mount.h"
#include "hosting/p32.h"
#include "platform/low_arena.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "tests/support/kcl_builder.h"
#include "hosting/framework/framework_services.h"
#include "qvo/io/io.h"
#include "tests/support/boot_fixture.h"
#include "src/player/player.h"
#include "hosting/seats/stage_seat.h"
#include "src/stage/stage_row.h"
#include "src/stage/stage.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"

using testing::HasSubstr;
using testing::Not;

namespace {
// A Player record as the game lays one out; the guard reads its floor path.
alignas(16) unsigned char g_player_record[sizeof(Player)];
// The record is static storage that no constructor ran on: apart from mFloorPath it holds whatever
// it held before, zeros at first. Each call hands out the same record, so calling again simply
// rewrites the path of the player already in use.
Player* player_on_path(s32 path) {
    auto* p = reinterpret_cast<Player*>(g_player_record);
    p->mFloorPath = path;
    return p;
}
// The array sizes are part of the tests: two entrance records of 16 bytes, eight path rows of 6
// bytes and eight nodes of three s16. Cases that publish a larger count expect the reader to stop
// at these sizes, so changing one changes the expected results.
u8 g_entrances[16 * 2];
u8 g_paths[6 * 8];
s16 g_nodes[3 * 8];

// The level's object loader publishes the entrance table (kind 1), the path
// nodes (kind 2) and the path table (kind 3); the getters read what it
// published.
void publish_entrances(u32 count) { level_object_state().tables[1] = {count ? g_entrances : nullptr, count, 0}; }
// The count goes into the path table as given and may exceed the eight rows of g_paths, which is
// how the damaged-count cases are made. The node count stays at 8, matching g_nodes.
void publish_paths(u32 count) {
    level_object_state().tables[2] = {reinterpret_cast<const u8*>(g_nodes), 8, 0};
    level_object_state().tables[3] = {g_paths, count, 0};
}
}  // namespace

// The level data holding the two tables: each table is an object of its own.
namespace {
// The constructor registers the arrays with their true sizes, which is what lets a published count
// be compared with the data that exists. The global is built during static initialisation, so the
// registration is in place before a test body runs.
struct LevelData {
    TestGameData data;
    LevelData() {
        data.object("entrances", g_entrances, sizeof g_entrances)
            .object("paths", g_paths, sizeof g_paths)
            .object("path nodes", g_nodes, sizeof g_nodes);
    }
} g_level_data;
}  // namespace

namespace {

// The list holds four items that end differently: 338 is refused because its overlay's level is
// not booted, 19 because its partner actor is absent, "abc" cannot be read, and 5 comes after the
// unreadable item and must not be tried. The blanks around the second item must be tolerated.
TEST(DebugSpawn, RefusalsAndTheListsEnd) {
    struct Rec {
        int none;
    } r{};
    // No level is booted and no actor 11 exists; no player yet.
    ChildRun run = run_in_child({{"VORNAX_SPAWN_ACTOR", "338, 19:2@1 ,abc,5"}}, r, [](Rec&) { run_low([] { debug_spawn_from_env(); }); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] no player yet, spawning actor 338 at the origin\n"));
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] actor 338 is CASTLE_WATER (ov009) and level "));
    EXPECT_THAT(run.err, HasSubstr(" is booted, so its overlay's static initialisers never ran -- refusing"));
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] REFUSED actor 19 (BRICK_BLOCK_SWITCH_ACTIVATED): its ROM Behavior walks the "
                                   "actor list for a partner actor 11 (EXCLAMATION_SWITCH), this level has none, and that "
                                   "search never ends -- skipping this spawn; spell 11,19 to spawn the pair\n"));
    // The message quotes the rest of the list from the unreadable item on, hence "abc,5" and not
    // just "abc".
    EXPECT_THAT(run.err, HasSubstr("  [dbgspawn] VORNAX_SPAWN_ACTOR: cannot read an id at \"abc,5\"\n"));
    // The list stops at the item it cannot read.
    EXPECT_THAT(run.err, Not(HasSubstr("actor 5 ")));
}

// Both items name the same actor, since 0x14b is 331; the second spelling also covers hexadecimal
// ids. They differ in the colon: without one the parameter becomes 8, with ":0" the spelled 0 is
// kept even though it lies outside the class's domain.
TEST(DebugSpawn, TheOneUpLogoGetsItsOwnParameterUnlessOneIsSpelled) {
    struct Rec {
        int none;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_SPAWN_ACTOR", "331,0x14b:0"}}, r, [](Rec&) { run_low([] { debug_spawn_from_env(); }); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Only the item without a colon is told about the default parameter.
    std::string line = "  [dbgspawn] actor 331: no :param given, using the ROM's own 8 (param 0 is outside this "
                       "class's domain; spell :0 to force it)\n";
    // Finding the line once and then failing to find it from the next position on proves that it
    // was printed exactly once, so the item with ":0" did not cause it.
    std::size_t first = run.err.find(line);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, first + 1), std::string::npos);
    // The two lines tell the items apart by parameter, 0x8 for the default and 0x0 for the spelled
    // one. The match stops at the arrow, so the outcome of the spawn itself is not checked.
    EXPECT_THAT(run.err, HasSubstr("param 0x8 at (0, 0, 0) yaw 0000 area 0 -> "));
    EXPECT_THAT(run.err, HasSubstr("param 0x0 at (0, 0, 0) yaw 0000 area 0 -> "));
}

TEST(PathBindingGuard, ImpossibleBindingsAreClearedAndReportedOnce) {
    struct Case {
        // index is the binding put in the player, count the published number of paths, and nodes
        // the node count written into each of the eight rows. cleared is the guard's expected
        // return value, and line the start of its report.
        u8 index;
        int count;
        u8 nodes;
        int cleared;
        const char* line;  // or null
    };
    // 255 means no binding and passes. With four paths, binding 1 passes with 3 nodes, the most
    // the walk holds, and is cleared with 4. Binding 6 is past the four paths, so its node count
    // is reported as -1 and it is cleared although the rows themselves are valid.
    const Case cases[] = {
        {255, 4, 2, 0, nullptr},
        {1, 4, 3, 0, nullptr},
        {1, 4, 4, 1, "  [path] ASSERT: binding 1 has 4 nodes and the node walk holds 3"},
        {6, 4, 2, 1, "  [path] ASSERT: binding 6 has -1 nodes and the node walk holds 3"},
        {40, 4, 2, 1, nullptr},  // not below 32: no line
        {2, 0, 2, 1, "  [path] ASSERT: binding 2 has -1 nodes"},
        // A count past the level data: the eight rows inside it are read, a
        // binding past them has no path.
        {7, 200, 2, 0, nullptr},
        {9, 200, 2, 1, "  [path] ASSERT: binding 9 has -1 nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.index));
        struct Rec {
            int cleared;
            u8 after;
            int again;
        } r{};
        // Each case gets its own child, so a report made for one case cannot silence the report
        // expected from the next.
        ChildRun run = run_in_child({}, r, [&](Rec& out) {
            // Byte 2 of a 6-byte row is its node count. All eight rows get the same value, so the
            // outcome does not depend on which row the binding selects.
            for (int i = 0; i < 8; ++i) g_paths[6 * i + 2] = c.nodes;
            publish_paths(u32(c.count));
            Player* player = player_on_path(c.index);
            out.cleared = path_binding_guard(player);
            out.after = u8(player->mFloorPath);
            // A cleared binding now reads 255, which the guard accepts. The impossible index has
            // to be put back so that the second call meets the same fault: it must clear it again
            // and return the same value, but print nothing more.
            player_on_path(c.index);
            out.again = path_binding_guard(player);
            // A null player must give 0. Any other answer overwrites again with -1, which matches
            // no expected value, so the comparison in the parent fails.
            if (path_binding_guard(nullptr) != 0) out.again = -1;
        });
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.cleared, c.cleared);
        EXPECT_EQ(r.again, c.cleared);
        EXPECT_EQ(r.after, c.cleared ? 255 : c.index);
        if (c.line) {
            std::size_t at = run.err.find(c.line);
            EXPECT_NE(at, std::string::npos) << run.err;
            // The search resumes just behind the first report, so a second "[path] ASSERT" from
            // the repeated guard call would be found here.
            EXPECT_EQ(run.err.find("[path] ASSERT", at + std::strlen(c.line)), std::string::npos) << "reported twice";
        } else {
            EXPECT_THAT(run.err, Not(HasSubstr("[path] ASSERT")));
        }
    }
}

TEST(LevelGetters, EntranceRecordsAreBoundedByTheirTable) {
    std::memset(g_entrances, 0, sizeof g_entrances);
    // Writes a signed 16-bit value low byte first, the order in which the records store it; -100
    // is 0xFF9C and becomes 9C FF.
    auto put16 = [](int at, s16 v) {
        g_entrances[at] = u8(u16(v));
        g_entrances[at + 1] = u8(u16(v) >> 8);
    };
    // Offset 16 is the start of record 1. Within a record x, y and z are at bytes 2, 4 and 6 and
    // the yaw at byte 10. Record 0 stays zero, so reading the wrong record would show.
    put16(16 + 2, -100);
    put16(16 + 4, 200);
    put16(16 + 6, 300);
    put16(16 + 10, -0x4000);
    publish_entrances(2);
    // The 7s are markers: a refused lookup must leave the caller's variables alone, which the
    // check of x after the indices -1 and 2 confirms. Index 2 is the first one past a table of
    // two.
    s32 x = 7, y = 7, z = 7, yaw = 7;
    EXPECT_EQ(level_entrance_record(-1, &x, &y, &z, &yaw), 0);
    EXPECT_EQ(level_entrance_record(2, &x, &y, &z, &yaw), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(level_entrance_record(1, &x, &y, &z, &yaw), 1);
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(z, 300);
    EXPECT_EQ(yaw, -0x4000);
    EXPECT_EQ(level_entrance_count(), 2);
    // A count past the level data: only the records inside it are read, and
    // the table is named once.
    struct Rec {
        int count, past, inside;
    } r{};
    // The table claims 40 records but g_entrances has 32 bytes, room for 2, so the count must come
    // back as 2, index 2 must be refused and index 1 still be read. The last call is there to
    // provoke a second report, which must not come.
    ChildRun damaged = run_in_child({}, r, [](Rec& out) {
        publish_entrances(40);
        s32 a = 0, b = 0, c = 0, d = 0;
        out.count = level_entrance_count();
        out.past = level_entrance_record(2, &a, &b, &c, &d);
        out.inside = level_entrance_record(1, &a, &b, &c, &d);
        level_entrance_count();
    });
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.past, 0);
    EXPECT_EQ(r.inside, 1);
    const std::string line = "records and only 2 lie inside the level data -- the rest are not read\n";
    EXPECT_THAT(damaged.err, HasSubstr("[level] the entrance table at "));
    EXPECT_THAT(damaged.err, HasSubstr(" holds 40 " + line));
    // The first and last occurrence being at the same position means the line appears once.
    EXPECT_EQ(damaged.err.find(line), damaged.err.rfind(line)) << "named twice";
    // An empty table is published with a null pointer. Index 0 must then be refused, and the
    // count, preset to 5, must be overwritten with 0 and not left as it was.
    publish_entrances(0);
    EXPECT_EQ(level_entrance_record(0, &x, &y, &z, &yaw), 0);
    int count = 5;
    EXPECT_EQ(level_entrance_table(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(LevelGetters, TheFxTraceLevel) {
    struct Case {
        const char* value;  // null: unset
        int level;
    };
    // Unset gives 0 and a positive number gives itself. A variable that is set to zero, a negative
    // number or text still turns the trace on at level 1, so "0" does not switch it off.
    const Case cases[] = {{nullptr, 0}, {"3", 3}, {"0", 1}, {"yes", 1}, {"-2", 1}};
    for (const Case& c : cases) {
        struct Rec {
            int level;
        } r{};
        ChildEnv env;
        if (c.value) env["VORNAX_FX_TRACE"] = c.value;
        run_in_child(env, r, [](Rec& out) { out.level = fx_trace_level(); });
        EXPECT_EQ(r.level, c.level) << (c.value ? c.value : "unset");
    }
}

}  // namespace

namespace {

// Frame 2 is in the list and frame 1 is not, so of the two calls just the second may print lines
// and write a picture.
TEST(CrossingShot, ListedFramesWriteThePictureAndTheRegisters) {
    TempDir folder;
    struct Rec {
        bool ok;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_CROSSING_SHOT", "2,5"}}, r, [&](Rec& out) {
        // If the registers cannot be set up, ok stays false and the parent's ASSERT_TRUE stops the
        // test before it looks for output that could not have been written.
        if (!child_registers_ready()) return;
        out.ok = true;
        // The pictures are written under relative names, so the child moves into the temporary
        // folder first; the parent then looks for them there.
        if (chdir(folder.path().c_str()) != 0) return;
        // Recognisable values to look for in the dump: the 32-bit write must reappear after
        // DISPCNT, and the single byte as 99 among the VRAMCNT values.
        io_write(0x04000000, 0x12345678, 4);
        io_write(0x04000243, 0x99, 1);
        crossing_shot(1);
        crossing_shot(2);
    });
    ASSERT_TRUE(r.ok) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 wrote crossing_f2.bmp (ok) and crossing_f2_subB.bmp ("));
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 DISPCNT 12345678/"));
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 VRAMCNT A-I "));
    // No scene is live and no fader installed.
    EXPECT_THAT(run.err, HasSubstr("[cross] f2 scene (nil) alive 0 kill 0 flags 00 state 00/00/00/00/00 | fader (nil) vt "
                                   "(nil) interp 0 speed 0 | animating "));
    EXPECT_THAT(run.err, HasSubstr(" 99 "));
    EXPECT_THAT(run.err, Not(HasSubstr("[cross] f1 ")));
    EXPECT_TRUE(folder.exists("crossing_f2.bmp"));
    EXPECT_FALSE(folder.exists("crossing_f1.bmp"));
}

}  // namespace

namespace {
// Word 2 of the save block: its bit 7 is the opening-seen bit.
u32& g_flags2_byte() { return data_0209caa0()[2]; }
u8 g_globals[204];
u32 g_globals_word = 0;
}  // namespace

// These two definitions give the savestate hooks the test's own block and word to work on. They
// stand outside the unnamed namespace because they need external linkage to be found by code in
// another source file.
u8* level_globals_block() { return g_globals; }
u32* level_globals_word() { return &g_globals_word; }

namespace {

TEST(IntroWatch, ALineForEachChangeOfTheBit) {
    struct Rec {
        int none;
    } r{};
    // The word goes 0x80, 0x807F, 0xFF, so bit 7 goes 1, 0, 1 and two lines are due. 0x807F has
    // bit 15 set but bit 7 clear; a watch that looked at the wrong byte would miss the first
    // change.
    ChildRun run = run_in_child({{"VORNAX_INTRO_WATCH", "1"}}, r, [](Rec&) {
        g_flags2_byte() = 0x80;
        intro_flag_watch();  // the first frame only takes the bit
        intro_flag_watch();
        g_flags2_byte() = 0x807F;  // bit 7 of the word's low byte only
        intro_flag_watch();
        g_flags2_byte() = 0xFF;
        intro_flag_watch();
        intro_file_watch("boot");
    });
    std::size_t down = run.err.find("  [intro] flags2 bit 7 1 -> 0\n");
    ASSERT_NE(down, std::string::npos) << run.err;
    // The first "[intro]" in the output must be the one inside the line just found, 2 characters
    // in because of the leading blanks. Anything printed by the first two calls would come earlier
    // and fail this.
    EXPECT_EQ(run.err.find("[intro]"), down + 2) << "the first frame printed";
    // Searching from the first line's position also checks the order: the change back to 1 has to
    // be reported after the change to 0.
    EXPECT_NE(run.err.find("  [intro] flags2 bit 7 0 -> 1\n", down), std::string::npos);
    EXPECT_THAT(run.err, HasSubstr("  [watch] boot                         data_ov085_02130744 fileID 0 numRefs 0 filePtr "));
    // The same kind of change with the variable unset: the bit goes from 0 to 1 and no line may
    // appear.
    ChildRun off = run_in_child({}, r, [](Rec&) {
        g_flags2_byte() = 0;
        intro_flag_watch();
        g_flags2_byte() = 0x80;
        intro_flag_watch();
    });
    EXPECT_THAT(off.err, Not(HasSubstr("[intro]")));
}

TEST(LevelGlobals, TheSavestateHooksPutTheBlockBack) {
    // 204 values fit in a byte without wrapping, so each byte of the block differs from the others
    // and a shifted or partial restore shows up.
    for (int i = 0; i < 204; ++i) g_globals[i] = u8(i);
    g_globals_word = 0x12345678;
    // This call has to come before the first save in the process, since it checks that a restore
    // without a saved copy leaves the block alone.
    level_globals_restore_copy();  // nothing saved yet: nothing changes
    EXPECT_EQ(g_globals[5], 5);
    level_globals_save_copy();
    // 0xEE is 238, above the largest pattern value of 203, so no byte can pass the later
    // comparison unless the restore really wrote it.
    std::memset(g_globals, 0xEE, sizeof g_globals);
    g_globals_word = 0;
    level_globals_restore_copy();
    for (int i = 0; i < 204; ++i) ASSERT_EQ(g_globals[i], u8(i)) << i;
    EXPECT_EQ(g_globals_word, 0x12345678u);
}

}  // namespace

namespace {

TEST(StageTree, TheReportWithoutAStageOrScene) {
    struct Rec {
        int none;
    } r{};
    // With a null Stage the report must still print its summary line, with null nodes and zero
    // flags. The name passed in must not show up, as there is no actor to report under it.
    ChildRun run = run_in_child({}, r, [](Rec&) { run_low([] { stage_tree_report(nullptr, "PLAYER"); }); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[stage] tree: head "));
    EXPECT_THAT(run.err, HasSubstr(", Stage node (nil), Stage flags 00, spawn parent node (nil)\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("PLAYER")));
}

}  // namespace

namespace {

// Carries the 32-bit address of the KCL file out of the child, because the parent needs it to
// build the collider line it expects.
struct ClsnRec {
    u32 file_word;
};

// A collider over a three-triangle KCL file and a three-entry CLPS block, built
// in low memory and dumped in a child.
ChildRun dump_synthetic_level(ClsnRec& r, const std::vector<u8>& clps_paths) {
    return run_in_child({}, r, [&](ClsnRec& out) {
        using kcl_fixture::Tri;
        // Each row is three corners and a surface word. 0x0102 and 0x0302 both count as type 2 and
        // 0x0005 as type 5, hence two distinct types. The bounds come from the first corners,
        // (-10, 0, -5), (-20, 4, 0) and (0, -8, 30), giving x -20 to 0, y -8 to 4 and z -5 to 30.
        std::vector<Tri> tris = {
            {{-10, 0, -5}, {10, 0, -5}, {0, 0, 5}, 0x0102},
            {{-20, 4, 0}, {0, 4, 20}, {20, 4, 0}, 0x0005},
            {{0, -8, 30}, {5, -8, 30}, {0, -8, 35}, 0x0302},
        };
        std::vector<uint8_t> bytes = kcl_fixture::build(tris);
        // The file and the CLPS block must lie in low memory because the collider refers to them
        // by 32-bit words; the vector's own storage need not have an address that fits.
        auto* file = static_cast<u8*>(low_alloc(bytes.size(), 16, "test kcl"));
        std::memcpy(file, bytes.data(), bytes.size());
        kcl_relocate(file);
        auto* clps = static_cast<u8*>(low_alloc(8 + 8 * clps_paths.size(), 16, "test clps"));
        std::memcpy(clps, "CLPS", 4);
        // The header is 8 bytes: the magic, the entry size as 16 bits at offset 4 and the entry
        // count as 16 bits at offset 6. The entries follow directly.
        const u16 size = 8, count = u16(clps_paths.size());
        std::memcpy(clps + 4, &size, 2);
        std::memcpy(clps + 6, &count, 2);
        for (std::size_t e = 0; e < clps_paths.size(); ++e) {
            u8* entry = clps + 8 + 8 * e;
            // Each byte tells its entry and position: entry 1 holds 10 to 17 in hex. Byte 4 is
            // then replaced by the path, so the dump shows type 10, path 01 and the rest as 11 12
            // 13 15 16 17.
            for (int b = 0; b < 8; ++b) entry[b] = u8(0x10 * e + b);
            entry[4] = clps_paths[e];
        }
        auto* mesh = static_cast<u8*>(low_alloc(sizeof(dBgW_Kc), 16, "test collider"));
        // No constructor runs on the collider. It is zeroed and given just the two words that
        // follow the dBgW base.
        std::memset(mesh, 0, sizeof(dBgW_Kc));
        const u32 file_word = p32_narrow(file), clps_word = p32_narrow(clps);
        std::memcpy(mesh + sizeof(dBgW), &file_word, 4);  // the file, then the parameters
        std::memcpy(mesh + sizeof(dBgW) + 4, &clps_word, 4);
        out.file_word = file_word;
        run_low([&] { collision_dump(mesh); });
    });
}

TEST(CollisionDump, ParametersFileBoundsAndBoundPaths) {
    // Heights are fixed point with 4096 to a world unit: -0x10000 is -65536 and prints as -16.0,
    // just as 327680000 prints as 80000.0.
    level_kill_height() = -0x10000;  // the level's kill height is the world's lower bound
    // Two published paths make rows 0 and 1 valid, so entry 1's path can be followed and entry 2's
    // path 5 is past the table.
    publish_paths(2);
    // Path 1 starts at node 2 and has three nodes.
    u8* table = g_paths;
    std::memset(table, 0, 6 * 4);
    table[6 * 1 + 0] = 2;
    table[6 * 1 + 2] = 3;
    // Nodes 0 and 1 are zero and nodes 2 to 4 hold distinct coordinates. Path 1 starts at node 2,
    // so a walk that ignored the start would print zeros.
    const s16 nodes[] = {0, 0, 0, 0, 0, 0, 10, -20, 30, 11, -21, 31, 12, -22, 32};
    std::memcpy(g_nodes, nodes, sizeof nodes);
    ClsnRec r{};
    // Entry 0 binds none, entries 1 and 3 path 1 (shown once), entry 2 a path
    // past the table, entry 4 one no mask can hold.
    ChildRun run = dump_synthetic_level(r, {255, 1, 5, 1, 40});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(" magic CLPS entrySize 8 count 5\n"));
    EXPECT_THAT(run.err, HasSubstr("        [ 1] type 10 path 01  11 12 13 15 16 17\n"));
    // The path is printed in hexadecimal: 28 is the 40 given for entry 4, and type 40 is its first
    // byte, 0x10 * 4.
    EXPECT_THAT(run.err, HasSubstr("        [ 4] type 40 path 28  41 42 43 45 46 47\n"));
    // The triangle section begins one record before its first triangle.
    EXPECT_THAT(run.err, HasSubstr(" (4 triangles)\n"));
    EXPECT_THAT(run.err, HasSubstr("[clsn] 3 triangles: 2 distinct surface types ( 2 5 )\n"));
    EXPECT_THAT(run.err, HasSubstr("[clsn] world Y bounds: min -65536 (-16.0) max 327680000 (80000.0)\n"));
    // One stored vertex per triangle, printed in world units.
    EXPECT_THAT(run.err, HasSubstr("[clsn] 3 vertices, world bounds x[-20.0..0.0] y[-8.0..4.0] z[-5.0..30.0]\n"));
    char pair[64];
    std::snprintf(pair, sizeof pair, "[clsn] collider pair: 0x%x / 0x", r.file_word);
    EXPECT_THAT(run.err, HasSubstr(pair));
    // The published table is the one the dump and the path references read.
    char table_line[96], rec_line[96];
    std::snprintf(table_line, sizeof table_line, "[path] table %p count 2 nodes ", static_cast<void*>(g_paths));
    // Path 1 is expected at g_paths + 6, one 6-byte row into the table, so this line also checks
    // the row size the lookup uses.
    std::snprintf(rec_line, sizeof rec_line, "[path] CLPS 1 -> FromID(1) -> rec %p firstNode", static_cast<void*>(g_paths + 6));
    EXPECT_THAT(run.err, HasSubstr(table_line));
    EXPECT_THAT(run.err, HasSubstr(rec_line));
    EXPECT_THAT(run.err, HasSubstr(" firstNode 2 count 3\n        node 2 = (10, -20, 30)\n        node 3 = (11, -21, 31)\n"
                                   "        node 4 = (12, -22, 32)\n[path] CLPS entry 2 binds path 5, past the table's 2\n"));
    EXPECT_EQ(run.err.find("FromID(1)"), run.err.rfind("FromID(1)")) << "path 1 shown twice";
    EXPECT_THAT(run.err, Not(HasSubstr("binds path 40")));
    EXPECT_THAT(run.err, Not(HasSubstr("no CLPS entry")));
}

TEST(CollisionDump, LevelsWithoutPathsOrBindings) {
    struct Case {
        int count;
        std::vector<u8> paths;
        const char* line;
    };
    // In the first case the entries do name paths 1 and 2, but the empty path table decides the
    // message. In the second the table has three paths and both entries hold 255, which binds
    // none.
    const Case cases[] = {
        {0, {1, 2}, "[path] this level binds no paths\n"},
        {3, {255, 255}, "[path] no CLPS entry on this level binds a path\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        publish_paths(u32(c.count));
        ClsnRec r{};
        ChildRun run = dump_synthetic_level(r, c.paths);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.line));
        EXPECT_THAT(run.err, Not(HasSubstr("FromID")));
    }
}

TEST(CollisionDump, NoColliderPrintsEmptySections) {
    publish_paths(0);
    struct Rec {
        int none;
    } r{};
    // A null collider must be reported as zero triangles and a 0x0 pair, with the vertex bounds
    // left out because there is no vertex to take them from.
    ChildRun run = run_in_child({}, r, [](Rec&) { collision_dump(nullptr); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("(0 triangles)\n"));
    EXPECT_THAT(run.err, HasSubstr("[clsn] collider pair: 0x0 / 0x0\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("vertices, world bounds")));
}

// The probe reads the current Stage's area table: one area with a texture
// animation, two shown, two with a change list; the view of the Stage carries
// no markers and no view object.
TEST(AreaTableProbe, CountsTheAreasMarkersAndChangeLists) {
    struct Rec {
        void* table;
    } r{};
    for (bool on : {false, true}) {
        ChildEnv env;
        if (on) env["VORNAX_MM_STALE"] = "1";
        ChildRun run = run_in_child(env, r, [](Rec& out) {
            // The arrays just supply non-null pointers with zeroed memory behind them, enough for
            // the probe to count the areas and print the list heads.
            static u32 anim[5], list3[2], list6[2];
            // The heap and the Stage's seat have to be ready before Stage::Create, which needs
            // them to build the object.
            game_heap_setup();
            ProcessUnit<Stage_row>::seat();
            Stage* stage = Stage::Create();
            if (!stage) return;
            stage->mAreas[0].transformer = reinterpret_cast<TextureTransformer*>(anim);
            // Values 7 and 1 check that a shown area counts once whatever its non-zero value is:
            // the expected flag count is 2, not 8.
            stage->mAreas[1].visible = 7;
            stage->mAreas[2].visible = 1;
            stage->mAreas[3].nodes = reinterpret_cast<StageAreaNode*>(list3);
            stage->mAreas[6].nodes = reinterpret_cast<StageAreaNode*>(list6);
            // The probe takes no Stage argument and finds it through this slot, so it must be
            // filled before the call. It is emptied again before the child ends.
            stage_current_slot() = stage;
            out.table = stage->mAreas;
            area_table_probe("boot done");
            stage_current_slot() = nullptr;
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        if (!on) {
            EXPECT_THAT(run.err, Not(HasSubstr("[mm-stale]")));
            continue;
        }
        char table[96];
        std::snprintf(table, sizeof table, "[mm-stale] boot done: area table %p ", r.table);
        EXPECT_THAT(run.err, HasSubstr(table));
        EXPECT_THAT(run.err, HasSubstr(" anim=1 flag=2 CHANGELIST=2 | markers f40c=0 f3e8=0 f3a4=0 | viewobj f354=(nil) f1f8=0\n"));
        EXPECT_THAT(run.err, HasSubstr("[mm-stale]   area 3 change-list head "));
        EXPECT_THAT(run.err, HasSubstr("[mm-stale]   area 6 change-list head "));
        // Area 0 has a texture animation but no change list, so it is counted under anim and must
        // not get a line of its own.
        EXPECT_THAT(run.err, Not(HasSubstr("area 0 change-list")));
    }
}

}  // namespace

namespace {

TEST(LevelDump, TheBootedLevelIsTaggedWithItsOverlay) {
    struct Rec {
        int level;
        char overlay[16];
    } r{};
    // A current level of -1 stands for none booted, and the dump must then print no level line.
    ChildRun none = run_in_child({}, r, [](Rec&) {
        level_current_record(-1);
        level_dump();
    });
    ASSERT_EQ(none.exit_code, 0) << none.err;
    EXPECT_THAT(none.err, Not(HasSubstr("] level ")));
    ChildRun run = run_in_child({}, r, [](Rec& out) {
        // The expected values come from the first descriptor itself, so the test does not depend
        // on which level that row describes. A row without an overlay name is expected to be
        // tagged "level".
        const OverlayDescriptor& row = overlay_descriptors()[0];
        out.level = row.level;
        std::snprintf(out.overlay, sizeof out.overlay, "%s", row.overlay.get() ? row.overlay.get() : "level");
        level_current_record(row.level);
        level_dump();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string tag = std::string("[") + r.overlay + "] ";
    EXPECT_THAT(run.err, HasSubstr(tag + "level " + std::to_string(r.level) + " = "));
    EXPECT_THAT(run.err, HasSubstr(tag + "image "));
    EXPECT_THAT(run.err, HasSubstr(" (QV 0x"));
}

}  // namespace
