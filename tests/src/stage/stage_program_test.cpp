// The Stage as the program runs it, with no fakes of built services: built by
// its seat under its profile, booted, run frame after frame through the
// process lists (slots 6 and 9 through the host's thunks), torn down by its
// own CleanupResources through the seat's slot 3 and deleted through slot 17;
// and its picture on a real window of a private X server, which shows the
// level's visible area and not the hidden one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/frame/present/picture_hand_off.h"
#include "hosting/seats/stage_seat.h"
#include "hosting/seats/stage_services.h"
#include "platform/env.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/window/window.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/g3d/g3.h"
#include "src/stage/stage_boot_steps.h"
#include "src/stage/stage_frame_steps.h"
#include "tests/src/stage/stage_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

using namespace stagetest;

class StageProgram : public StageTest {
  protected:
    // The Stage built by its seat and booted on level 1 (two areas, and the
    // skybox when asked), then handed to the process lists as its creation step
    // does.
    Stage* boot_level(bool skybox) {
        Stage* stage = static_cast<Stage*>(stage_seat_build());
        EXPECT_NE(stage, nullptr);
        if (!stage) return nullptr;
        write_level(1, 2, skybox ? 1 : 0);
        pending(1, 1);
        EXPECT_EQ(slot_call<slot::BeforeInitResources>(static_cast<fBase_c*>(stage)), true);
        EXPECT_EQ(stage->InitResources(), 1);
        slot_call<slot::AfterInitResources>(static_cast<fBase_c*>(stage), kOutcomeDone);
        EXPECT_EQ(stage->state, kProcessCreated);
        return stage;
    }
    int frame() {
        gx_reset();
        G3::InitDefaultState(31);
        ProcessManager::StepFrame();
        int n = 0;
        raster_frame_triangles(&n);
        return n;
    }
};

TEST_F(StageProgram, TheSeatBuildsItTheListsRunItsFramesAndItsOwnTeardownGivesEverythingBack) {
    run_low([&] {
        const u32 before = heap_total_free(heap);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Stage* stage = boot_level(true);
        ASSERT_NE(stage, nullptr);
        stage->mAreas[0].visible = 1;
        stage->mAreas[1].visible = 1;
        const u32 behaviors = stage_frame_behavior_count(), renders = stage_frame_render_count();
        int drawn = 0;
        for (int f = 0; f < 5; ++f) drawn += frame();
        stage->mAreas[1].visible = 0;
        const int one_area = frame();
        // The seat's teardown keeps the fader-wipe pool for the next Stage.
        const u32 pool = game_fader_wipe_pool_word();
        stage_slot3_at_exit();
        slot_call<slot::DeletingDestructor>(static_cast<fBase_c*>(stage));
        EXPECT_EQ(game_fader_wipe_pool_word(), 0u);
        // The next Stage's own teardown gives the pool back.
        game_fader_wipe_pool_word() = pool;
        stage_wipe_pool_destroy();
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        // The first frame's slot 7 only clears the pause and hide bits the
        // Stage's constructor set; the renders run from the first frame.
        EXPECT_EQ(stage_frame_behavior_count(), behaviors + 5) << err;
        EXPECT_EQ(stage_frame_render_count(), renders + 6) << err;
        EXPECT_EQ(drawn, 5 * (4 + 4)) << "both areas' squares and the skybox's each frame";
        EXPECT_EQ(one_area, 2 + 4) << "the hidden area's square is skipped";
        EXPECT_NE(err.find("[stage-slot3] Stage::CleanupResources returned 1\n"), std::string::npos) << err;
        EXPECT_NE(err.find("[stage] the Stage "), std::string::npos) << err;
        EXPECT_EQ(stage_current(), nullptr) << "the deleting destructor forgets the Stage";
        ReleaseSceneFileList();
        EXPECT_EQ(heap_total_free(heap), before) << "every block the Stage took came back";
    });
}

TEST_F(StageProgram, ThePictureOnAWindowShowsTheVisibleAreaAndNotTheHiddenOne) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        XServer x(800, 600);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_DUAL_SCREEN");
        render_set_scale_and_aspect(0.0, 1);
        void* w = window_create(0, nullptr, "stage picture", nullptr);
        c.expect(w != nullptr, "the window opens");
        if (!w) return;
        SDL_SetWindowPosition(static_cast<SDL_Window*>(w), 0, 0);
        SDL_SetWindowSize(static_cast<SDL_Window*>(w), picture_width, picture_height);
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        std::vector<u32> picture(std::size_t(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
        run_low([&] {
            testing::internal::CaptureStderr();
            Stage* stage = boot_level(false);
            testing::internal::GetCapturedStderr();
            if (!stage) return;
            stage->mAreas[0].visible = 1;  // area 0: the left square
            stage->mAreas[1].visible = 0;  // area 1: the right one, hidden
            gx_reset();
            G3::InitDefaultState(31);
            stage->Render();
            raster_set_texture_filter(0);
            raster_set_edge_smoothing(0);
            raster_clear_picture(picture.data());
            raster_render_frame(picture.data());
        });
        picture_hand_off_context(w, nullptr);
        AlternatePicture alternate{picture.data(), PICTURE_STRIDE, picture_width, picture_height};
        picture_alternate_set(&alternate);
        picture_hand_off();
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        const std::vector<std::uint32_t> screen = x_window_capture(w, cw, ch);
        c.eq(screen.size(), static_cast<std::size_t>(cw) * ch, "the screen is read back");
        if (screen.size() != static_cast<std::size_t>(cw) * ch || cw <= 0 || ch <= 0) return;
        // The squares' middles: the left at x -1.25 and the right at +1.5 model
        // units, 8 units before the camera (a 40-degree field, aspect 4:3).
        const double g = 3849.0 / 1401.0, aspect = 5461.0 / 4096.0;
        auto column = [&](double mx) { return static_cast<int>((mx * g / aspect / 8.0 + 1.0) * 0.5 * cw); };
        const int row = ch / 2;
        auto lit = [&](int px) {
            int n = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) n += (screen[std::size_t(row + dy) * cw + (px + dx)] & 0xFFFFFF) != 0;
            return n;
        };
        const int left = lit(column(-1.25)), right = lit(column(1.5));
        c.expect(left == 25, "the visible area's square shows: " + std::to_string(left) + " of 25 pixels lit");
        c.expect(right == 0, "the hidden area's square does not: " + std::to_string(right) + " of 25 pixels lit");
        if (left != 25 || right != 0) write_ppm("stage_picture.ppm", screen, cw, ch);
    });
}

}  // namespace
