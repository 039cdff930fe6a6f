// The download-play scene's steps on the session words the link keeps: it
// waits for the session's flag, then runs through the worker and archive jobs
// to the link's busy bit; a child whose busy bit never clears stays in step 6,
// and once it clears the scene asks for the versus menu. Its own fader is the
// current one while it lives; the exit census counts its slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/p32.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/message/text_box_printer.h"
#include "src/scenes/download_play_scene.h"
#include "tests/support/fresh_process.h"

namespace {

dScMB_c g_mb;

struct DownloadPlay : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        scene_reset_for_tests();
        FaderColor_Construct(default_fader());  // the scene base's, which cleanup puts back
        std::memset(&g_mb, 0, sizeof g_mb);
        ASSERT_EQ(dScMB_c_InitResources(&g_mb), 1);
        session_words().flags2 = 0;
        session_words().status = 0;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(dScMB_c_Behavior(&g_mb), 1);
    }
};

TEST_F(DownloadPlay, ItWaitsForTheSessionFlagThenForTheBusyBit) {
    EXPECT_EQ(fader_words().current, p32_narrow(&g_mb.fader)) << "its own fader is the current one";
    frames(5);
    EXPECT_EQ(g_mb.step, 0) << "no session flag yet";
    session_words().flags2 = 1 << 13;
    session_words().status = 0x80;
    frames(1);
    EXPECT_EQ(g_mb.step, 1) << "the graphics end the frame's work";
    frames(300);
    EXPECT_EQ(g_mb.step, 6) << "a child whose busy bit never clears stays in step 6";
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    EXPECT_EQ(g_mb.frames, 306u);
    session_words().status = 0;
    session_words().flags = 1 << 14;
    frames(1);
    EXPECT_EQ(g_mb.step, 8);
    EXPECT_EQ(scene_state().pendingId, 6) << "the versus menu";
    EXPECT_EQ(session_words().flags & (1 << 14), 0) << "bit 14 cleared";
    frames(3);
    EXPECT_EQ(g_mb.frames, 306u) << "the frame word stops at step 8";
}

TEST_F(DownloadPlay, CleanupPutsTheDefaultFaderBack) {
    ASSERT_EQ(dScMB_c_CleanupResources(&g_mb), 1);
    EXPECT_EQ(fader_words().current, p32_narrow(default_fader()));
}

TEST_F(DownloadPlay, TheExitCensusCountsTheSlotsAndNamesThePendingScene) {
    seat_dScMB_c();
    const ProcessSeat& t = image_scene_table(360);
    const DownloadPlaySlotCounts before = download_play_slot_counts();
    t.get<slot::Behavior>()(&g_mb);
    t.get<slot::CleanupResources>()(&g_mb);
    EXPECT_EQ(t.get<slot::Render>()(&g_mb), 1);
    StreamCapture out(stdout);
    download_play_exit_census();
    char want[200];
    std::snprintf(want, sizeof want,
                  "[mb] slots entered: init %u clean %u beh %u render %u pdes %u d2 %u d0 %u\n"
                  "[mb] pending scene id data_02092664 = %u\n",
                  before.init, before.cleanup + 1, before.behavior + 1, before.render + 1, before.pending_destroy,
                  before.d2, before.d0, 391u);
    EXPECT_EQ(out.text(), want);
}

}  // namespace
