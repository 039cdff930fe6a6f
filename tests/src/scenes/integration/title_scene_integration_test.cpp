// The title scene as the program seats it: the hosted scene table registers
// the title row (a synthetic profile record: the cartridge's is game data)
// with the host's factory and the title's seat, the hand-over creates it, and
// the frame's process pass runs its start, behaviour and render through the
// seated slots. The title engine is the real one, over the engine tests'
// synthetic tables (engine_tables.cpp) and the front end's own service table
// on a save memory of the test's: the local player's scripted touches, put
// into its input record where the frame's input step leaves them, go from the
// title to the file select and pick file 2, the title selects that
// file, asks for the level (scene 3) with a white fade, and its cleanup keeps
// the resume word and the state byte.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "hal/online/mp_frame_step.h"
#include "hal/level/scene_boot.h"
#include "hosting/romdata/romdata_build.h"
#include "render/twod/twod_services.h"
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
#include "src/scenes/scenes_services.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "src/title/touch_items.h"
#include "tests/support/host_symbol_build.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/src/title/engine/engine_tables.h"
#include "tests/support/game_heap.h"

namespace {

SpawnInfo g_title_profile{nullptr, kTitleScene, 0, 0, 0, 0, 0, 0};

// The local player's input record, which the scene reads each frame.
MpReceiveRecord& player_input() { return mp_game_data().receive[GetLocalPlayerIndex()]; }

}  // namespace

// The title's record, as the game data's own object: the hosted scene table
// finds it under its row's name.
const RomdataBuild& romdata_build() {
    static const RomdataHostSym syms[] = {
        {"g_profile_QVNT", 0, sizeof g_title_profile, reinterpret_cast<u8*>(&g_title_profile)},
    };
    return host_symbol_build(syms);
}

namespace {

struct TitleRun : SaveTest {
    static constexpr u32 kHeapBytes = engine_fixture::kEngineHeapBytes;

    void SetUp() override {
        ASSERT_TRUE(io_init());
        SaveTest::SetUp();
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        engine_fixture::reset_engine_tables();
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        soft_reset_state() = {};
        __sinit_02074edc();
        wipe_record_init();
        seat_wipe_class_table();
        fader_words() = {};
        file_select_summary() = {};
        file_select_pending_music() = {-1, 0};
        mp_frame_step_reset_for_tests();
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
    // game's frame, the frame's display gate (which engine A's composition asks
    // once a frame; this program composes no picture), then the spawn while a
    // scene is pending and the latch is down.
    void frame() {
        on_low_stack([] {
            gx_reset_arm();
            CheckSoftResetLatch();
            ProcessManager::StepFrame();
            graph_block_tail();
            if (scene_state().pendingId != kNoPendingScene && scene_state().latch == 0) Scene::SpawnIfNecessary();
            return 0;
        });
    }
    // Frames without input until `done` holds (false after `limit` frames).
    template <class Done>
    bool run_until(Done done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    static s32 screen() {
        const title::TitleEngineRecord* e = title::title_engine();
        return e && e->screen ? e->screen->current : -1;
    }
    static s32 top() {
        const title::TitleEngineRecord* e = title::title_engine();
        return e && e->top ? e->top->current : -1;
    }
    static bool item_ready(u32 k) {
        const title::TitleEngineRecord* e = title::title_engine();
        return e && e->items[k] && e->items[k]->Pressable() && !title::Engine::GetFlag(0);
    }
    // The player's tap on item k where the screen shows it: one frame down, one up.
    void tap_item(u32 k) {
        const title::Billboard* b = title::title_engine()->items[k]->billboard;
        MpReceiveRecord& in = player_input();
        in.stylus_x = static_cast<u16>(b->x >> 12);
        in.stylus_y = static_cast<u16>(b->y >> 12);
        in.touch = 1;
        frame();
        in = MpReceiveRecord{};
        frame();
    }
    std::string registration;
};

TEST_F(TitleRun, TheSeatedTitleRunsTheRealEngineAndAScriptedTouchHandsFileTwoToTheLevel) {
    EXPECT_NE(registration.find("[scene] 1 scene classes registered"), std::string::npos) << registration;
    ASSERT_EQ(profile_record(kTitleScene), &g_title_profile);

    ASSERT_TRUE(Scene::SetSceneToSpawn(kTitleScene, 0));
    // The spawn runs the scene's start (the engine's init and first step: the
    // save work hands its locals to the card driver), on the game's low stack.
    fBase_c* title = nullptr;
    on_low_stack([&title] {
        title = Scene::SpawnIfNecessary();
        return 0;
    });
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->profileId, kTitleScene);
    auto* scene = static_cast<dScQVNT_c*>(title);

    EXPECT_EQ(screen(), 0);
    EXPECT_EQ(top(), 11) << "no file written yet: the title opens with its opening";
    for (int i = 0; i < 4; ++i) frame();
    const title::TitleEngineRecord* e = title::title_engine();
    ASSERT_NE(e, nullptr) << "the scene's start made the engine";
    EXPECT_EQ(game_current_graphics_block(), &scene->graphCallback);
    EXPECT_EQ(fader_words().current, p32_narrow(&scene->fader));
    EXPECT_EQ(graphics_block_call_int(game_current_graphics_block(), 2), 0) << "slot 2 runs the engine's draw hook";
    EXPECT_EQ(graph_block_tail_result(), 0)
        << "the seating made the title's block known to the beat: the gate asks its slot 2 and the game's tail is skipped";
    EXPECT_NE(file_select_summary().records.get(), nullptr) << "the engine read the files through the handed commands";

    // The title's idle, then the start button: the file select's main page.
    ASSERT_TRUE(run_until([] { return screen() == 0 && top() == 0 && item_ready(0); }))
        << "screen " << screen() << " top " << top();
    tap_item(0);
    ASSERT_TRUE(run_until([] { return screen() == 5 && top() == 0 && item_ready(16); }))
        << "screen " << screen() << " top " << top();
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);

    // File 2's button: the file select fades out, then the level is asked for.
    tap_item(16);
    ASSERT_TRUE(run_until([] { return scene_state().pendingId != kNoPendingScene; }, 300))
        << "screen " << screen() << " top " << top();
    EXPECT_EQ(scene_state().pendingId, 3);
    EXPECT_EQ(FileSelect::CurrentSlot(), 2);
    EXPECT_EQ(default_fader()->fadeKind, 0x7FFF);

    // The title fades out, tears the engine down and is destroyed.
    ASSERT_TRUE(run_until([] { return title::title_engine() == nullptr; }, 200));
    EXPECT_EQ(file_select_summary().resume & 1, 1u) << "the face shown (0) comes back as the resume bit";
    EXPECT_EQ(file_select_summary().sceneState, 2);
    EXPECT_EQ(file_select_summary().records.get(), nullptr);
    EXPECT_EQ(game_current_graphics_block(), nullptr);
}

}  // namespace
