// The soft reset's once-a-frame check: the latch rises once per press of the
// combination (not while a scene inhibits it), and while it is up the players'
// input and game records are reset.
#include <gtest/gtest.h>

#include <cstring>

#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "src/level/level_objects_services.h"

namespace {
// The game's pad-state block and touch records (the key fan-out's), and how
// many records the reset clears.
u8* pad_block() { return PadState_Block(); }
u8* input_records() { return PadState_InputRecords(); }
constexpr u32 kInputRecordsSeen = 6;
constexpr u8 kVersusCharacters[4] = {7, 6, 5, 4};
u8* record(int n) { return PlayerTable_GameRecord(n); }
// Slot 0 receives both shoulder keys with start and select (or nothing) and
// the key fan-out runs, as at the end of a frame.
void hold_combination(bool held) {
    mp_game_data().receive[0].keys = held ? kFourKeyCombination : 0;
    comms_fanout_keys();
}
}  // namespace

namespace {

struct SoftReset : ::testing::Test {
    void SetUp() override {
        soft_reset_state() = {};
        mp_frame_step_reset_for_tests();
        fanout_reset_for_tests();
        game_player_count_set(0);
        pending_level().playMode = 0;
        std::memset(pad_block(), 0xAA, kPadStateBytes);
        std::memset(input_records(), 0xBB, kInputRecordsSeen * kInputRecordBytes);
        for (int n = 0; n < 4; ++n) {
            std::memset(record(n), 0xC0 + n, kPlayerGameRecordBytes);
            record(n)[kPlayerGameRecordCharacter] = static_cast<u8>(n + 1);
            PlayerTable_SetVersusCharacter(n, kVersusCharacters[n]);
        }
    }
    void TearDown() override {
        soft_reset_state() = {};
        game_player_count_set(1);
        pending_level().playMode = 0;
        for (int n = 0; n < 4; ++n) PlayerTable_SetVersusCharacter(n, 0);
    }
};

TEST_F(SoftReset, TheLatchRisesOncePerPressOfTheCombination) {
    // One frame per row: what the frame sets up, then the latch and held bytes
    // after the check.
    enum Action { kNone, kBootClears, kInhibit, kAllow };
    struct Frame {
        u8 combo;
        Action action;
        u8 latch, held;
    } frames[] = {
        {0, kNone, 0, 0},        // nothing held
        {1, kNone, 1, 1},        // pressed: the latch rises
        {1, kNone, 1, 1},        // held: it stays up
        {0, kNone, 1, 1},        // released while the latch is up: held is not looked at
        {1, kBootClears, 0, 1},  // the boot scene cleared it; still held: no second rise
        {1, kNone, 0, 1},
        {0, kNone, 0, 0},        // released: held clears
        {1, kInhibit, 0, 0},     // a scene inhibits the reset: no rise
        {1, kAllow, 1, 1},       // inhibit lifted while held: rises
    };
    int row = 0;
    for (const Frame& f : frames) {
        hold_combination(f.combo != 0);
        if (f.action == kBootClears) soft_reset_latch_clear();
        if (f.action == kInhibit) soft_reset_inhibit() = 1;
        if (f.action == kAllow) soft_reset_inhibit() = 0;
        CheckSoftResetLatch();
        EXPECT_EQ(soft_reset_latch(), f.latch) << "frame " << row;
        EXPECT_EQ(soft_reset_state().held, f.held) << "frame " << row;
        EXPECT_EQ(data_0209f1e0(), f.latch) << "frame " << row;
        EXPECT_EQ(data_0209f1dc(), f.held) << "frame " << row;
        ++row;
    }
}

TEST_F(SoftReset, NothingIsClearedUntilTheLatchIsUp) {
    game_player_count_set(2);
    hold_combination(true);
    u8 pad_before[kPadStateBytes], inputs_before[kInputRecordsSeen * kInputRecordBytes];
    std::memcpy(pad_before, pad_block(), sizeof pad_before);
    std::memcpy(inputs_before, input_records(), sizeof inputs_before);
    CheckSoftResetLatch();  // the rise itself clears nothing
    ASSERT_EQ(soft_reset_latch(), 1);
    EXPECT_EQ(std::memcmp(pad_block(), pad_before, sizeof pad_before), 0);
    EXPECT_EQ(std::memcmp(input_records(), inputs_before, sizeof inputs_before), 0);
    EXPECT_EQ(record(0)[0], 0xC0);
}

TEST_F(SoftReset, WhileTheLatchIsUpInputAndGameRecordsAreReset) {
    for (u8 mode : {0, 1}) {
        SetUp();
        pending_level().playMode = mode;
        game_player_count_set(3);
        soft_reset_state().latch = 1;
        CheckSoftResetLatch();
        SCOPED_TRACE(mode);

        for (u32 b = 0; b < kPadStateBytes; ++b) EXPECT_EQ(pad_block()[b], 0) << b;
        const u32 counted = PadState_RecordCount();
        ASSERT_LT(counted, kInputRecordsSeen);
        for (u32 i = 0; i < kInputRecordsSeen; ++i) {
            const u8* r = input_records() + i * kInputRecordBytes;
            const u8 first = i < counted ? 0 : 0xBB;  // only the counted records, only their first word
            EXPECT_EQ(r[0], first) << i;
            EXPECT_EQ(r[1], first) << i;
            EXPECT_EQ(r[2], 0xBB) << i;
            EXPECT_EQ(r[3], 0xBB) << i;
        }
        for (int n = 0; n < 4; ++n) {
            const u8* r = record(n);
            if (n >= 3) {
                EXPECT_EQ(r[0], 0xC0 + n) << "a player past the count is left alone";
                EXPECT_EQ(r[kPlayerGameRecordCharacter], n + 1);
                continue;
            }
            const u8 character = mode == 1 ? kVersusCharacters[n] : static_cast<u8>(n + 1);
            for (u32 b = 0; b < kPlayerGameRecordBytes; ++b) {
                const u8 want = b == kPlayerGameRecordCharacter ? character : b == kPlayerGameRecordResetByte ? 5 : 0;
                EXPECT_EQ(r[b], want) << "player " << n << " byte " << b;
            }
        }
        EXPECT_EQ(soft_reset_latch(), 1) << "the check leaves the latch to the boot scene";
    }
}

}  // namespace
