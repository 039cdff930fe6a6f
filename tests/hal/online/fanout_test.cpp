// The input fan-out: each slot's received keys become its held, newly pressed,
// released and previous words with opposite directions cancelled, the four-key
// combination raises the shared flag, touch gets its changed bit, and a write
// between the end of step 0x17 and the head of step 0x16 is reported once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "host/frame/frame_loop_services.h"
#include "src/framework/soft_reset.h"

namespace {

using ::testing::HasSubstr;

// One frame: the keys received for the slot, then the words expected once the fan-out has run.
struct KeyFrame {
    u16 received;
    u16 held, pressed, released;
    u8 shared_flag;
};
struct KeyCase {
    const char* name;
    std::vector<KeyFrame> frames;
};

class FanoutKeys : public testing::TestWithParam<KeyCase> {};

// Feeds a run of frames to slot 2. Pressed and released come from comparing a frame with the one
// before it, so the frames of a case depend on their order and the resets come before the loop.
TEST_P(FanoutKeys, EachFrameGivesHeldPressedReleasedAndTheSharedFlag) {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    int f = 0;
    for (const KeyFrame& k : GetParam().frames) {
        mp_game_data().receive[2].keys = k.received;
        comms_fanout_keys();
        const FanoutWords& w = fanout_words();
        EXPECT_EQ(w.pad[2].held, k.held) << "frame " << f;
        EXPECT_EQ(w.pad[2].pressed, k.pressed) << "frame " << f;
        // Despite its name, prev_down holds the keys released in this frame.
        EXPECT_EQ(w.prev_down[2], k.released) << "frame " << f;
        // prev_keys already equals the new held word after the call, ready to be compared with the
        // next frame's keys.
        EXPECT_EQ(w.prev_keys[2], k.held) << "frame " << f;
        EXPECT_EQ(w.shared_flag, k.shared_flag) << "frame " << f;
        // The soft reset reads the combination through ResetComboByte, which must give the same
        // value as the shared flag.
        EXPECT_EQ(ResetComboByte(), k.shared_flag) << "frame " << f;
        ++f;
    }
}

// Going from 1 to 3 presses 2, and going from 3 to 0 releases 3. Opposite directions are removed
// before the comparison: 0x0031 holds left and right together, so only 1 is left. The flag needs
// exactly 780: with one more key (781) it stays down, and on return to 780 it rises again though
// no key is newly pressed, so it looks at held keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanoutKeys,
    testing::Values(KeyCase{"PressHoldRelease", {{0x0001, 1, 1, 0, 0}, {0x0001, 1, 0, 0, 0}, {0x0003, 3, 2, 0, 0}, {0, 0, 0, 3, 0}}},
                    KeyCase{"LeftAndRightCancel", {{0x0030, 0, 0, 0, 0}, {0x0031, 1, 1, 0, 0}}},
                    KeyCase{"UpAndDownCancel", {{0x00C2, 2, 2, 0, 0}, {0x0040, 0x40, 0x40, 2, 0}}},
                    KeyCase{"FourKeysRaiseTheFlag", {{780, 780, 780, 0, 1}, {780 | 1, 781, 1, 0, 0}, {780, 780, 0, 1, 1}}},
                    KeyCase{"AllFourDirectionsCancel", {{0x00F0, 0, 0, 0, 0}}}),
    [](const auto& info) { return info.param.name; });

// The flag is shared by the slots. Slot 0 raises it and the idle slots after it must not lower it,
// so it is cleared once before the slots are gone through. The second call shows that it does not
// stick.
TEST(FanoutKeys, TheFlagIsClearedBeforeTheFirstSlot) {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    mp_game_data().receive[0].keys = 780;
    comms_fanout_keys();
    EXPECT_EQ(fanout_words().shared_flag, 1);
    mp_game_data().receive[0].keys = 0;
    comms_fanout_keys();
    EXPECT_EQ(fanout_words().shared_flag, 0);
}

TEST(FanoutTouch, ChangedIsTheXorOfNowAndTheStoredNow) {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    struct Step {
        u16 touch, x, y;
        u8 now, changed;
    };
    // Against a stored 0 the first touch gives 1^0 = 1, holding gives 1^1 = 0, letting go gives
    // 0^1 = 1, and staying off gives 0. The second step moves the point without setting the
    // changed bit.
    const Step steps[] = {{1, 10, 20, 1, 1}, {1, 11, 21, 1, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}};
    for (const Step& s : steps) {
        MpReceiveRecord& r = mp_game_data().receive[3];
        r.touch = s.touch;
        r.stylus_x = s.x;
        r.stylus_y = s.y;
        comms_fanout_touch();
        const TouchInfo& t = fanout_words().touch[3];
        EXPECT_EQ(t.now, s.now);
        EXPECT_EQ(t.changed, s.changed);
        EXPECT_EQ(t.x, s.x);
        EXPECT_EQ(t.y, s.y);
    }
}

TEST(FanoutSlots, WithoutAWideSessionOnlySlotsZeroToThreeAreFannedOut) {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    for (int i = 0; i < kMpSlots; ++i) {
        // One single key for each slot, so no opposite directions cancel. The remainder keeps the
        // shift within ten key bits, so slot 10 gets the same key as slot 0.
        mp_game_data().receive[i].keys = static_cast<u16>(1u << (i % 10));
        mp_game_data().receive[i].touch = 1;
    }
    // The order of a frame: the check at the head of step 0x16, then the fan-out at the end of
    // step 0x17. Slots 4 and up must stay 0 although their receive records are filled.
    fanout_head_check();
    fanout_tail();
    for (int i = 0; i < kMpSlots; ++i) {
        EXPECT_EQ(fanout_words().pad[i].held, i < 4 ? 1u << (i % 10) : 0u) << "slot " << i;
        EXPECT_EQ(fanout_words().touch[i].now, i < 4 ? 1 : 0) << "slot " << i;
    }
}

// A group written between the two steps, by name.
struct WriterCase {
    const char* name;
    void (*write)();
    // The name under which the report lists the changed group.
    const char* group;
};

class SecondWriter : public testing::TestWithParam<WriterCase> {};

// The tail remembers the words as it left them, and the next head compares. A difference means
// that something else wrote in between. The first is printed and later ones are only added to the
// count.
TEST_P(SecondWriter, IsReportedInTheFrameItHappensOnceAndThenOnlyCounted) {
    const WriterCase c = GetParam();
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    testing::internal::CaptureStderr();
    // Frames 0, 1 and 2 run undisturbed, so the write after them is found by the head of frame 3.
    for (int frame = 0; frame < 3; ++frame) {
        fanout_head_check();
        fanout_tail();
    }
    c.write();  // after the third frame's end of step 0x17
    fanout_head_check();
    fanout_tail();
    // A second write, found by the last head check. It raises the count to 2 but must not print
    // again.
    c.write();
    fanout_head_check();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr(std::string("[wm9] SECOND WRITER on frame 3: ") + c.group +
                               " changed between the end of step 0x17 and the head of step 0x16"));
    EXPECT_EQ(err.find("SECOND WRITER"), err.rfind("SECOND WRITER")) << err;
    u64 frames = 0, heads = 0, begun = 0, seconds = 0;
    fanout_counters_get(&frames, &heads, &begun, &seconds);
    // Four tails ran, and five heads. The first head had no earlier tail to compare with, which
    // leaves four comparisons, and two of them found a change.
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(heads, 5u);
    EXPECT_EQ(begun, 4u);
    EXPECT_EQ(seconds, 2u);
}

// Each writer flips a bit with XOR, so the group differs from what the tail left whatever value
// was there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondWriter,
    testing::Values(WriterCase{"PadData", [] { fanout_words().pad[1].held ^= 0x0001; }, "data_020a0e58 PadData"},
                    WriterCase{"Touch", [] { fanout_words().touch[0].x ^= 1; }, "data_020a0de8 TouchInfo"},
                    WriterCase{"PrevDown", [] { fanout_words().prev_down[3] ^= 4; }, "data_020a0e48 prev-down"},
                    WriterCase{"PrevKeys", [] { fanout_words().prev_keys[0] ^= 4; }, "data_020a0e50 prev-keys"},
                    WriterCase{"SharedFlag", [] { fanout_words().shared_flag ^= 1; }, "data_020a0e44 the shared flag"}),
    [](const auto& info) { return info.param.name; });

TEST(SecondWriter, TheFanOutsOwnWritesAreNotASecondWriter) {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 20; ++frame) {
        // The input changes from frame to frame, but only the receive records are touched here.
        // The fanned-out words change inside the tail, so the next head must find them as they
        // were left.
        mp_game_data().receive[frame % 4].keys = static_cast<u16>(frame * 37);
        mp_game_data().receive[frame % 4].touch = frame & 1;
        fanout_head_check();
        fanout_tail();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("SECOND WRITER"), std::string::npos);
    // Starts at 1, so that the 0 below shows the getter wrote it. Counters that are not wanted may
    // be passed as null.
    u64 seconds = 1;
    fanout_counters_get(nullptr, nullptr, nullptr, &seconds);
    EXPECT_EQ(seconds, 0u);
}

TEST(FanoutHash, IsFnv1aOverEachGroup) {
    fanout_reset_for_tests();
    u32 h[5];
    fanout_hash(h);
    // FNV-1a of n zero bytes, computed here byte by byte.
    auto zeros = [](int n) {
        u32 v = 2166136261u;
        // XOR with a zero byte changes nothing, so for each byte only the multiplication by the
        // FNV prime remains.
        for (int i = 0; i < n; ++i) v *= 16777619u;
        return v;
    };
    // The groups' sizes in bytes. With 16 slots, 64 is 4 bytes a slot and 32 is 2 bytes a slot.
    // The shared flag is a single byte.
    EXPECT_EQ(h[0], zeros(64));
    EXPECT_EQ(h[1], zeros(64));
    EXPECT_EQ(h[2], zeros(32));
    EXPECT_EQ(h[3], zeros(32));
    EXPECT_EQ(h[4], zeros(1));
    fanout_words().shared_flag = 1;
    fanout_hash(h);
    // One byte of value 1: XOR it into the starting value, then multiply once.
    EXPECT_EQ(h[4], (2166136261u ^ 1u) * 16777619u);
}

}  // namespace

// The game's pad-state block and input records, as the scenes, the soft reset
// and the Stage's controller update read them, are the fanned-out words.
TEST(FanoutPadState, TheGamesPadBlockAndInputRecordsAreTheFannedOutWords) {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
    for (int slot = 0; slot < 4; ++slot) {
        MpReceiveRecord& r = mp_game_data().receive[slot];
        // Two keys for each slot, 0x0101 for slot 0 up to 0x0808 for slot 3. No slot gets a pair
        // of opposite directions, so the held word equals what was received.
        r.keys = static_cast<u16>(0x0101u << slot);
        r.touch = 1;
        r.stylus_x = static_cast<u16>(40 + slot);
        r.stylus_y = static_cast<u16>(90 + slot);
    }
    comms_fanout_keys();
    comms_fanout_touch();
    EXPECT_EQ(PadState_RecordCount(), 4u);
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        u16 held, pressed;
        // A pad record is 4 bytes, the held word and then the pressed word. The block is a byte
        // pointer, so the words are copied out rather than read through a cast.
        std::memcpy(&held, PadState_Block() + 4 * slot, 2);
        std::memcpy(&pressed, PadState_Block() + 4 * slot + 2, 2);
        EXPECT_EQ(held, 0x0101u << slot);
        EXPECT_EQ(pressed, 0x0101u << slot) << "new on the first frame";
        // The first four bytes of an input record are now, changed, x and y. The points stay below
        // 256, so they fit in a byte.
        const u8* t = PadState_InputRecords() + kInputRecordBytes * slot;
        EXPECT_EQ(t[0], 1) << "touching";
        EXPECT_EQ(t[1], 1) << "a new touch";
        EXPECT_EQ(t[2], 40 + slot);
        EXPECT_EQ(t[3], 90 + slot);
    }
    // The children of later cases start from this process's words.
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
}

// The frame loop's store into a player's pad record: the slot's held and newly
// pressed words of the pad block, as the game's readers take them; a slot past
// the block changes nothing.
TEST(PadRecord, TheStoreWritesTheSlotsHeldAndNewlyPressedWords) {
    fanout_reset_for_tests();
    struct Case {
        int slot;
        u16 keys, pressed;
    };
    // The pressed word is stored as given and not worked out from the keys: slot 0 holds 0x0041
    // but gets 0x0001 as newly pressed. Slot 15 is the last one in the block.
    for (Case c : {Case{0, 0x0041, 0x0001}, Case{2, 0x0300, 0x0100}, Case{15, 0x0002, 0x0002}}) {
        game_pad_record_store(c.slot, c.keys, c.pressed);
        EXPECT_EQ(fanout_words().pad[c.slot].held, c.keys) << c.slot;
        EXPECT_EQ(fanout_words().pad[c.slot].pressed, c.pressed) << c.slot;
    }
    // The second argument is the byte offset in the slot's record: 0 for held, 2 for pressed.
    EXPECT_EQ(PadState_Word(2, 0), 0x0300);
    EXPECT_EQ(PadState_Word(2, 2), 0x0100);
    // A copy of the whole block, compared byte by byte afterwards, so that a stray store to a
    // neighbouring field would show as well. 16 and -1 lie just outside the two ends.
    const FanoutWords before = fanout_words();
    game_pad_record_store(16, 0xFFFF, 0xFFFF);
    game_pad_record_store(-1, 0xFFFF, 0xFFFF);
    EXPECT_EQ(std::memcmp(&before, &fanout_words(), sizeof before), 0);
    fanout_reset_for_tests();
}
