// The title scene as the program seats it: the hosted scene table registers
// the title row (a synthetic profile record: the cartridge's is game data)
// with the host's factory and the title's seat, the hand-over creates it, and
// the frame's process pass runs its start, behaviour and render through the
// seated slots. The engine is not built in this program: a double stands in
// for its entry points only. It reads the save files through the front end's
// system command it was handed, as the file select does, and then answers
// "file 1": the title selects that file, asks for the level (scene 3) with a
// white fade, and its cleanup keeps the resume word and the state byte.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hosting/actors/actor_registry.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/framework/actor_services.h"
#include "src/framework/framework.h"
#include "src/framework/graph_callback.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/g3d/g3.h"
#include "src/scenes/file_select.h"
#include "src/scenes/scene_handover.h"
#include "src/scenes/title_scene.h"
#include "src/title/engine_core.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/support/game_heap.h"

namespace {

SpawnInfo g_title_profile{nullptr, kTitleScene, 0, 0, 0, 0, 0, 0};

struct EngineDouble {
    const title::TitleServiceTable* services = nullptr;
    u32* resume = nullptr;
    int steps = 0, renders = 0, draw_hooks = 0, teardowns = 0;
    u8 records_answer = 0xFF;
} g_engine;

}  // namespace

SpawnInfo* hosted_scene_profile(u16 id) { return id == kTitleScene ? &g_title_profile : nullptr; }

namespace title::TitleEngine {
u32 Init(const TitleServiceTable* services, u32* resume) {
    g_engine.services = services;
    g_engine.resume = resume;
    return 1;
}
// The empty first step, then the save files read at step 2, the file chosen
// at step 10.
u32 Step(s32, s32, u32, u32, u32) {
    ++g_engine.steps;
    if (g_engine.steps == 2) g_engine.records_answer = g_engine.services->system_command(20);
    return g_engine.steps == 10 ? 4 : 0;
}
u32 Render() { return ++g_engine.renders, 1; }
u32 DrawHook() { return ++g_engine.draw_hooks, 1; }
u32 Teardown() { return ++g_engine.teardowns, 0x0B; }
}  // namespace title::TitleEngine

namespace {

struct TitleRun : SaveTest {
    static constexpr u32 kHeapBytes = 1 << 20;

    void SetUp() override {
        ASSERT_TRUE(io_init());
        SaveTest::SetUp();
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        soft_reset_state() = {};
        __sinit_02074edc();
        wipe_record_init();
        seat_wipe_class_table();
        fader_words() = {};
        file_select_summary() = {};
        g_engine = {};
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        hosted_scene_register_all();
        testing::internal::GetCapturedStdout();
        registration = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        FileSelect::FreeRecords();
        game_current_graphics_block_set(nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
        SaveTest::TearDown();
    }
    // The scene runner's frame (on a low stack, as the game's code runs): the
    // game's frame, then the spawn while a scene is pending and the latch is down.
    void frame() {
        on_low_stack([] {
            gx_reset_arm();
            CheckSoftResetLatch();
            ProcessManager::StepFrame();
            if (scene_state().pendingId != kNoPendingScene && scene_state().latch == 0) Scene::SpawnIfNecessary();
            return 0;
        });
    }
    std::string registration;
};

TEST_F(TitleRun, TheSeatedTitleRunsTheEngineAndHandsAChosenFileToTheLevel) {
    EXPECT_NE(registration.find("[scene] 1 scene classes registered"), std::string::npos) << registration;
    ASSERT_EQ(profile_record(kTitleScene), &g_title_profile);

    ASSERT_TRUE(Scene::SetSceneToSpawn(kTitleScene, 0));
    fBase_c* title = Scene::SpawnIfNecessary();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->profileId, kTitleScene);
    auto* scene = static_cast<dScQVNT_c*>(title);

    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(g_engine.services, &front_end_services());
    EXPECT_EQ(g_engine.resume, &file_select_summary().resume);
    EXPECT_EQ(g_engine.records_answer, 0) << "three blank files read through the handed system command";
    EXPECT_NE(file_select_summary().records.get(), nullptr);
    EXPECT_EQ(game_current_graphics_block(), &scene->graphCallback);
    EXPECT_EQ(fader_words().current, p32_narrow(&scene->fader));
    EXPECT_GT(g_engine.renders, 0) << "the render slot runs the engine's render";
    EXPECT_EQ(graphics_block_call_int(game_current_graphics_block(), 2), 0);
    EXPECT_EQ(g_engine.draw_hooks, 1);

    // Frame 10 of the engine answers file 1: the level is asked for.
    while (g_engine.steps < 10) frame();
    EXPECT_EQ(scene_state().pendingId, 3);
    EXPECT_EQ(FileSelect::CurrentSlot(), 1);
    EXPECT_EQ(default_fader()->fadeKind, 0x7FFF);

    // The title fades out, cleans up and is destroyed.
    for (int i = 0; i < 200 && g_engine.teardowns == 0; ++i) frame();
    EXPECT_EQ(g_engine.teardowns, 1);
    EXPECT_EQ(file_select_summary().resume, 0x0Bu);
    EXPECT_EQ(file_select_summary().sceneState, 2);
    EXPECT_EQ(file_select_summary().records.get(), nullptr);
    EXPECT_EQ(game_current_graphics_block(), nullptr);
}

}  // namespace
