// The hosted scene seats: the shared base-slot bodies, each scene's own slots
// through the dispatch helper, the switch-chosen render and init bodies, and
// the title's one-time work.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hosting/seats/fader_seats.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/fader/fader.h"
#include "src/framework/fbase.h"
#include "src/framework/hosting_parts.h"
#include "src/framework/scene.h"
#include "src/scenes/game_over.h"
#include "src/scenes/star_select.h"
#include "src/scenes/title_scene.h"
#include "qvo/io/io.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "test_wraps.h"

// The title scene's factory and the scene probes' gate report, each noted on
// its way to its own body.
namespace {
std::vector<std::string> g_gates;
int g_title_factory_calls;
}  // namespace
extern "C" {
fBase_c* REAL_dScQVNT_c_factory();
fBase_c* WRAP_dScQVNT_c_factory() {
    ++g_title_factory_calls;
    return REAL_dScQVNT_c_factory();
}
void REAL_title_gate_report(const char* kind, void* scene, bool opened);
void WRAP_title_gate_report(const char* kind, void* scene, bool opened) {
    g_gates.push_back(std::string(kind) + (opened ? "+" : "-"));
    REAL_title_gate_report(kind, scene, opened);
}
}

namespace {

using namespace slot;

// A zeroed scene record that dispatches through a table, below 4 GiB as the
// game heap's records are (the live scene is kept as a 32-bit word).
struct SceneObject {
    static constexpr std::size_t kBytes = 0x200;  // room for the largest hosted scene record
    u8* bytes = static_cast<u8*>(low_alloc(kBytes, 8, "a test scene"));
    explicit SceneObject(const ProcessSeat& t) {
        std::memset(bytes, 0, kBytes);
        const u32 a = t.address();
        std::memcpy(bytes, &a, 4);
    }
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() { low_free(bytes); }
    fBase_c* process() { return reinterpret_cast<fBase_c*>(bytes); }
};

TEST(HostedSceneSeats, TheSharedBodiesCountAndReportTheGates) {
    hosted_scene_seat(4, nullptr);
    const ProcessSeat& t = image_scene_table(4);
    SceneObject scene(t);
    g_gates.clear();
    const u32 after = scene_run_counters().after_behavior;
    slot_call<BeforeBehavior>(scene.process());
    slot_call<BeforeRender>(scene.process());
    slot_call<AfterBehavior>(scene.process(), 2);
    EXPECT_EQ(scene_run_counters().after_behavior - after, 1u);
    ASSERT_EQ(g_gates.size(), 2u);
    EXPECT_EQ(g_gates[0].substr(0, 3), "beh");
    EXPECT_EQ(g_gates[1].substr(0, 3), "ren");
    EXPECT_EQ(scene_live(), scene.process()) << "the behaviour gate records the live scene";
    EXPECT_TRUE(slot_call<OnHeapCreated>(scene.process()));
    // Every hosted table and the shared set agree on the base slots.
    for (u16 id : {1, 2, 8}) hosted_scene_seat(id, nullptr);
    for (u16 id : {1, 2, 8})
        for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15})
            EXPECT_EQ(image_scene_table(id).word[k], t.word[k]) << "scene " << id << " slot " << k;
    EXPECT_EQ(t.word[4], dscene_seat().word[4]);
    EXPECT_EQ(t.word[5], dscene_seat().word[5]);
}

TEST(HostedSceneSeats, TheStarSelectsOwnSlotsAreCountedAndSlot9FollowsItsSwitch) {
    struct Case {
        const char* slot9;  // null: unset
        bool draws;
    } cases[] = {{nullptr, true}, {"1", true}, {"yes", true}, {"0", false}, {"00", false}};
    for (const Case& c : cases) {
        if (c.slot9)
            env_set("VORNAX_SCENE_SLOT9", c.slot9);
        else
            env_unset("VORNAX_SCENE_SLOT9");
        hosted_scene_seat(4, nullptr);
        SceneObject scene(image_scene_table(4));
        const SceneSlotCounters before = scene_run_counters().starsel;
        // The set-up's file requests carry records on the game's low stack.
        EXPECT_EQ(on_low_stack([&scene] { return slot_call<InitResources>(scene.process()); }), 1);
        EXPECT_EQ(on_low_stack([&scene] { return slot_call<Render>(scene.process()); }), 1);
        const SceneSlotCounters& now = scene_run_counters().starsel;
        EXPECT_EQ(now.init - before.init, 1u);
        EXPECT_EQ(now.render - before.render, c.draws ? 1u : 0u) << (c.slot9 ? c.slot9 : "unset");
        EXPECT_EQ(now.render_noop - before.render_noop, c.draws ? 0u : 1u) << (c.slot9 ? c.slot9 : "unset");
    }
    env_unset("VORNAX_SCENE_SLOT9");
}

TEST(HostedSceneSeats, TheGameOversSlotsAreCountedAndItsCleanupIsTheDefaultStep) {
    hosted_scene_seat(8, nullptr);
    SceneObject scene(image_scene_table(8));
    const SceneSlotCounters before = scene_run_counters().gameover;
    EXPECT_EQ(slot_call<CleanupResources>(scene.process()), 1);
    slot_call<Behavior>(scene.process());
    const SceneSlotCounters& now = scene_run_counters().gameover;
    EXPECT_EQ(now.cleanup - before.cleanup, 1u);
    EXPECT_EQ(now.behavior - before.behavior, 1u);
    EXPECT_FALSE(slot_call<OnPendingDestroy>(scene.process()));
}

TEST(HostedSceneSeats, TheTitlesOneTimeWorkRunsOnceAndItsSlot0FollowsItsSwitch) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_EA6C_SELFTEST");
        env_set("VORNAX_SCENE_SLOT0", "0");
        // The five summary symbols as the game's data holds them, the fourth
        // one byte off its place.
        static u8 summary[160];
        TestGameData data;
        data.object("data_0209b33c", summary, 4)
            .object("data_0209b340", summary + 4, 4)
            .object("data_0209b34b", summary + 15, 1)
            .object("data_0209b34e", summary + 19, 1)
            .object("data_0209b3d8", summary + 156, 4);
        testing::internal::CaptureStderr();
        hosted_scene_seat(1, nullptr);
        const std::string first = testing::internal::GetCapturedStderr();
        c.contains(first, "  [scene] L2 PACK BROKEN: data_0209b34e at +19, ROM says +18\n", "the layout check");
        c.expect(first.find("data_0209b340") == std::string::npos, "a symbol in place is not reported");
        c.expect(fader_seat_done(), "the fader seat ran");
        testing::internal::CaptureStderr();
        hosted_scene_seat(1, nullptr);
        c.eq(testing::internal::GetCapturedStderr(), std::string(), "the second seat repeats no check");
        static SceneObject scene(image_scene_table(1));
        const u32 noop = scene_run_counters().init_noop;
        c.eq(slot_call<InitResources>(scene.process()), 1, "the counting slot 0");
        c.eq(scene_run_counters().init_noop - noop, 1u, "counted");
        const u32 counting = image_scene_table(1).word[0];
        env_unset("VORNAX_SCENE_SLOT0");
        hosted_scene_seat(1, nullptr);
        c.expect(image_scene_table(1).word[0] != counting, "unset, the title's own InitResources is seated again");
    });
}

// The title seat writes the host's entries into the title module's tables the
// game's data names: the graph-callback table (which joins the beat), the
// first six words of the service table, the two allocation hooks.
TEST(HostedSceneSeats, TheTitleModulesTablesTakeTheHostsEntries) {
    static u32 graph[4], services[8], alloc_hook, free_hook;
    std::memset(services, 0xEE, sizeof services);
    TestGameData data;
    data.object("data_ov007_021032b0", graph, sizeof graph)
        .object("data_ov007_02103290", services, sizeof services)
        .object("data_ov007_02103254", &alloc_hook, 4)
        .object("data_ov007_02103258", &free_hook, 4);
    hosted_scene_seat(1, nullptr);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(graph[k], title_graph_callback_seat().word[k]) << "graph slot " << k;
    EXPECT_TRUE(beat_table_holds(graph));
    u32 host[6];
    std::memcpy(host, &front_end_services(), sizeof host);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(services[k], host[k]) << "service " << k;
    EXPECT_EQ(services[6], 0xEEEEEEEEu) << "the last two words keep the cartridge's";
    EXPECT_EQ(services[7], 0xEEEEEEEEu);
    EXPECT_EQ(alloc_hook, host[0]);
    EXPECT_EQ(free_hook, host[1]);
    // A table shorter than its words is left alone.
    static u32 short_graph[3];
    data.clear();
    data.object("data_ov007_021032b0", short_graph, sizeof short_graph);
    hosted_scene_seat(1, nullptr);
    EXPECT_EQ(short_graph[0] | short_graph[1] | short_graph[2], 0u);
}

TEST(HostedSceneSeats, TheTitlesSlotsAreCountedAndItsBehaviourGateRefusesVersus) {
    env_unset("VORNAX_SCENE_SLOT0");
    env_unset("VORNAX_SCENE_SLOT9");
    hosted_scene_seat(1, nullptr);
    SceneObject scene(image_scene_table(1));
    // The title's own methods run: its draw-nothing fader in place, the
    // registers its start writes and the scene base's default fader.
    ASSERT_TRUE(io_init());
    dFdDummy_Construct(reinterpret_cast<dFdDummy_c*>(scene.bytes + offsetof(dScQVNT_c, fader)));
    fader_words() = {};
    FaderColor_Construct(default_fader());  // the one the cleanup puts back
    const SceneSlotCounters before = scene_run_counters().title;
    // The start makes the title engine on the game heap, on the game's low
    // stack; its behaviour steps there, its verdict word the engine's own.
    constexpr u32 kHeapBytes = 4u << 20;
    ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    struct Case {
        s32 verdict, after;
        bool refused;
    } cases[] = {{6, 2, true}, {2, 2, false}, {0, 0, false}, {5, 5, false}, {7, 7, false}};
    on_low_stack([&scene, &cases] {
        slot_call<InitResources>(scene.process());
        s32* verdict = title_verdict_word(reinterpret_cast<dScQVNT_c*>(scene.bytes));
        EXPECT_NE(verdict, nullptr) << "the title engine keeps the verdict";
        for (const Case& c : cases) {
            if (!verdict) break;
            *verdict = c.verdict;
            const SceneSlotCounters at = scene_run_counters().title;
            testing::internal::CaptureStderr();
            slot_call<Behavior>(scene.process());
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(*verdict, c.after) << "verdict " << c.verdict;
            EXPECT_EQ(err, c.refused ? "[title] VS refused (multiplayer is disabled): verdict 6 -> 2, the title restarts\n" : "")
                << "verdict " << c.verdict;
            EXPECT_EQ(scene_run_counters().title.behavior - at.behavior, 1u);
        }
        slot_call<Render>(scene.process());
        slot_call<CleanupResources>(scene.process());
        return 0;
    });
    game_heap::uninstall();
    EXPECT_FALSE(slot_call<OnPendingDestroy>(scene.process()));
    const SceneSlotCounters& now = scene_run_counters().title;
    EXPECT_EQ(now.init - before.init, 1u);
    EXPECT_EQ(now.render - before.render, 1u);
    EXPECT_EQ(now.cleanup - before.cleanup, 1u);
    EXPECT_EQ(now.pending_destroy - before.pending_destroy, 1u);
}

TEST(HostedSceneSeats, TheTitleRowsFactoryForwardsToTheTitleScenesOwn) {
    HostedSceneFactory* factory = hosted_scene_factory(1);
    ASSERT_NE(factory, nullptr);
    // The title's factory makes its scene on the game heap: the title's
    // table, its display callback's and its draw-nothing fader seated.
    constexpr u32 kHeapBytes = 1u << 20;
    ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    hosted_scene_seat(1, nullptr);
    const int calls = g_title_factory_calls;
    fBase_c* made = factory();
    EXPECT_EQ(g_title_factory_calls - calls, 1);
    ASSERT_NE(made, nullptr);
    u32 word0 = 0;
    std::memcpy(&word0, made, 4);
    EXPECT_EQ(word0, image_scene_table(1).address());
    auto* title = static_cast<dScQVNT_c*>(made);
    EXPECT_EQ(title->graphCallback.seat, title_graph_callback_seat().address());
    title->Destroy();
    Memory::operator_delete(made);
    game_heap::uninstall();
    EXPECT_EQ(hosted_scene_factory(4), &SceneUnit<dScStarSel_c_scene_row>::create) << "the star select row takes its class's factory";
    EXPECT_EQ(hosted_scene_factory(8), &SceneUnit<dScGameOver_c_scene_row>::create) << "so does the game over row";
}

TEST(HostedSceneSeats, TheSquareRootReportAtExitSaysWhatTheGameAddedToTheSelfTest) {
    testing::internal::CaptureStderr();
    sqrt_selftest_exit_report(1234, 1200);
    sqrt_selftest_exit_report(7, 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[sqrt-selftest] run_sqrt entries at exit: 1234 (selftest baseline 1200, game frames contributed 34)\n"
              "[sqrt-selftest] run_sqrt entries at exit: 7 (selftest baseline 7, game frames contributed 0)\n");
}

}  // namespace
