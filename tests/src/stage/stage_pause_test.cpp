// The pause on the Stage's own frame: START in a course opens the real pause
// menu through Stage::Behavior, the course page waits out the cooldown, a new
// touch on its first row resumes, and the Stage closes the pause once the
// input wait has run out. The input goes the program's way: the console's
// pad block and touch record, the Stage's controller update, the pause's read.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "hal/threads/boot2_thread.h"
#include "src/framework/soft_reset.h"
#include "src/pause/pause.h"
#include "src/player/player.h"
#include "tests/src/stage/stage_fixture.h"

namespace {

using namespace stagetest;

constexpr u16 kStart = 0x8;

void keys(u16 held, u16 pressed) {
    u8* pad = PadState_Block();
    std::memcpy(pad, &held, 2);
    std::memcpy(pad + 2, &pressed, 2);
}

void touch(bool down, bool fresh, u8 x, u8 y) {
    u8* t = PadState_InputRecords();
    t[0] = down;
    t[1] = fresh;
    t[2] = x;
    t[3] = y;
}

class StagePauseTest : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        std::memset(PadState_Block(), 0, kPadStateBytes);
        std::memset(PadState_InputRecords(), 0, kInputRecordBytes);
        u8* flags2 = save_record_view().flags2;
        *flags2 = static_cast<u8>(*flags2 | 0x80);  // the opening was seen
        game_level_words().pending_level = -1;
        game_level_words().current_level = 10;
        game_level_words().versus_mode = 0;
        scene_pending_id() = kNoScene;
        game_frame_divider() = 2;
        pause_words() = PauseWords{};
        // The local player in full health (with none the pause shows its
        // reduced page).
        Player_AddHealth(0, kPlayerFullHealth);
    }
};

TEST_F(StagePauseTest, StartOpensTheCoursePageAndItsFirstRowResumesTillTheStageClosesIt) {
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        StageWords& s = stage_words();
        s.playerCount = 1;

        keys(kStart, kStart);
        stage->Behavior();
        keys(0, 0);
        EXPECT_EQ(s.pauseState, 1);
        EXPECT_EQ(pause_words().page, 2) << "a course's pause starts on its set-up page";

        // A new touch on the first row while the cooldown runs does nothing
        // (the Stage counts it down before the page steps).
        int frames = 0;
        while (s.pauseCooldown > 1 && frames < 40) {
            touch(true, true, 128, 30);
            stage->Behavior();
            ++frames;
            ASSERT_EQ(s.pauseState, 1) << "frame " << frames << ": the cooldown holds the rows";
        }
        EXPECT_EQ(pause_words().page, 3);

        // With the cooldown out, a held stylus is no new touch; a new one on
        // row 0 resumes.
        touch(true, false, 128, 30);
        stage->Behavior();
        EXPECT_EQ(s.pauseCooldown, 0);
        EXPECT_EQ(s.pauseState, 1) << "a held stylus never fires";
        touch(true, true, 128, 30);
        stage->Behavior();
        touch(false, false, 0, 0);
        EXPECT_EQ(s.pauseState, 2);
        EXPECT_EQ(s.inputWait, 16) << "8 game frames of 2 console frames";

        // The Stage closes it once the wait has run out (8 more game frames).
        for (frames = 0; s.pauseState != 0 && frames < 20; ++frames) stage->Behavior();
        EXPECT_EQ(s.pauseState, 0);
        EXPECT_EQ(frames, 9) << "eight frames of waiting, then the closing";
        EXPECT_EQ(s.pauseCooldown, 15) << "the closing sets the cooldown";

        // START in the next frame does not reopen it: the cooldown runs.
        keys(kStart, kStart);
        stage->Behavior();
        keys(0, 0);
        EXPECT_EQ(s.pauseState, 0);

        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

}  // namespace
