// The touch and key history records over hand-worked frame tables: presses,
// holds and releases, the repair of invalid coordinates, the ignore flag, the
// countdown, the per-button counters and the axes.
#include <gtest/gtest.h>

#include <vector>

#include "qvo/io/io.h"
#include "src/title/input_history.h"
#include "tests/src/title/title_fixture.h"

using namespace title;

namespace {

using title_fixture::TitleTest;
using InputHistoryTest = TitleTest;

// The third field is the touching flag, here set to 1. In valid, 0 means both coordinates are
// good, bit 0 marks x as bad and bit 1 marks y as bad, so 3 marks both.
TouchSample touch(u16 x, u16 y, u16 valid = 0) { return {x, y, 1, valid}; }
const TouchSample kUp{0, 0, 0, 0};

// One frame of a stroke: the sample fed in, then the record expected straight after that step.
// Rows are filled by position, so the field order must match the tables below.
struct TouchRow {
    TouchSample in;
    u16 touching, x, y;  // the corrected sample
    u32 held, released;
    s16 moved_x, moved_y, delta_x, delta_y;
};

// The record carries over from row to row, so the order of rows matters and a table can continue a
// stroke the test has already begun. Position, hold count and movement are compared in touching
// rows, and released in the others; the remaining columns go unchecked.
void run_touch_table(const char* name, TouchHistory* r, const std::vector<TouchRow>& rows) {
    int n = 0;
    for (const TouchRow& row : rows) {
        r->Step(&row.in);
        EXPECT_EQ(r->current.touching, row.touching) << name << " frame " << n;
        if (row.touching) {
            EXPECT_EQ(r->current.x, row.x) << name << " frame " << n;
            EXPECT_EQ(r->current.y, row.y) << name << " frame " << n;
            EXPECT_EQ(r->held_frames, row.held) << name << " frame " << n;
            EXPECT_EQ(r->moved_x, row.moved_x) << name << " frame " << n;
            EXPECT_EQ(r->moved_y, row.moved_y) << name << " frame " << n;
            EXPECT_EQ(r->delta_x, row.delta_x) << name << " frame " << n;
            EXPECT_EQ(r->delta_y, row.delta_y) << name << " frame " << n;
        } else {
            EXPECT_EQ(r->released_frames, row.released) << name << " frame " << n;
        }
        ++n;
    }
}

// moved is measured from the press point and delta from the frame before. With the press at (10,
// 20) and then (13, 18), the sample (20, 10) gives moved 10, -10 and delta 7, -8.
TEST_F(InputHistoryTest, PressHoldAndReleaseFollowTheTable) {
    TouchHistory* r = TouchHistory::New();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->press_marker, -1);
    // The first row expects released 1 because a fresh record has no touch to release and just
    // counts up. The frame that ends a stroke restarts the count at 0, as the press frame does for
    // held.
    run_touch_table("stroke", r,
                    {
                        {kUp, 0, 0, 0, 0, 1, 0, 0, 0, 0},
                        {touch(10, 20), 1, 10, 20, 0, 0, 0, 0, 0, 0},
                        {touch(13, 18), 1, 13, 18, 1, 0, 3, -2, 3, -2},
                        {touch(20, 10), 1, 20, 10, 2, 0, 10, -10, 7, -8},
                        {kUp, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                        {kUp, 0, 0, 0, 0, 1, 0, 0, 0, 0},
                    });
    EXPECT_EQ(r->press_x, 10);
    EXPECT_EQ(r->press_y, 20);
    EXPECT_EQ(r->release_x, 0);  // the released sample's own coordinates
    // last_touching keeps the final touching sample through the two up frames, while the release
    // coordinates come from the up sample.
    EXPECT_EQ(r->last_touching.x, 20);
    EXPECT_EQ(r->last_touching.y, 10);
}

TEST_F(InputHistoryTest, InvalidCoordinatesContinueAStrokeButNeverStartOne) {
    TouchHistory* r = TouchHistory::New();
    // A bad coordinate is replaced by the corrected one of the frame before, so a repaired value
    // can be carried on: y 70 serves the last two rows. With both bad, the point stays put and
    // delta is 0, but held still rises to 3.
    run_touch_table("invalid", r,
                    {
                        {touch(50, 60, 1), 0, 0, 0, 0, 1, 0, 0, 0, 0},  // bad x, no touch before: no press
                        {touch(50, 60, 2), 0, 0, 0, 0, 2, 0, 0, 0, 0},  // bad y likewise
                        {touch(50, 60), 1, 50, 60, 0, 0, 0, 0, 0, 0},
                        {touch(99, 70, 1), 1, 50, 70, 1, 0, 0, 10, 0, 10},  // x repaired from the last frame
                        {touch(55, 99, 2), 1, 55, 70, 2, 0, 5, 10, 5, 0},  // y repaired
                        {touch(1, 2, 3), 1, 55, 70, 3, 0, 5, 10, 0, 0},    // both
                    });
}

TEST_F(InputHistoryTest, IgnoreFlagSwallowsTheTouchUntilTheStylusLifts) {
    TouchHistory* r = TouchHistory::New();
    TouchSample s = touch(30, 30);
    r->Step(&s);
    // Bit 0 is set in mid-stroke, after a frame that touched, so the next sample ends that stroke
    // although the stylus is still down.
    r->flags |= 1;
    const u32 press_x_before = r->press_x;
    run_touch_table("ignored", r,
                    {
                        {touch(40, 40), 0, 0, 0, 0, 0, 0, 0, 0, 0},  // counts as the release of the old touch
                        {touch(45, 45), 0, 0, 0, 0, 1, 0, 0, 0, 0},
                        {kUp, 0, 0, 0, 0, 2, 0, 0, 0, 0},          // lifted: the flag clears
                        {touch(70, 80), 1, 70, 80, 0, 0, 0, 0, 0, 0},
                    });
    EXPECT_EQ(r->flags & 1, 0u);
    // The first touch left 30 in press_x. The touch after the lift is a new press with held 0,
    // which puts 70 there.
    EXPECT_NE(static_cast<u32>(r->press_x), press_x_before);
    EXPECT_EQ(r->press_x, 70);
}

TEST_F(InputHistoryTest, CountdownRunsDownToZeroAndInitKeepsTheSamples) {
    TouchHistory* r = TouchHistory::New();
    r->countdown = 2;
    // Four steps against a countdown of 2 run two frames past its end, so a counter that went on
    // below zero would show.
    for (int i = 0; i < 4; ++i) r->Step(&kUp);
    EXPECT_EQ(r->countdown, 0);
    TouchSample s = touch(9, 8);
    r->Step(&s);
    r->countdown = 5;
    r->Init();
    EXPECT_EQ(r->countdown, 0);
    EXPECT_EQ(r->press_marker, -1);
    EXPECT_EQ(r->current.x, 9);  // the samples stay
    EXPECT_EQ(r->held_frames, 0u);
}

TEST_F(InputHistoryTest, WithoutASampleTheTouchPanelsLatestReadingIsTaken) {
    TouchHistory* r = TouchHistory::New();
    // touch_state() hands out one shared object, so it is copied here and put back right after the
    // step, or the reading at (77, 66) would remain in it.
    const TouchState saved = touch_state();
    // With calibrated at 0 the raw reading is expected unchanged as the touch point.
    touch_state().calibrated = 0;
    touch_state().raw = touch(77, 66);
    r->Step(nullptr);
    touch_state() = saved;
    EXPECT_EQ(r->current.touching, 1);
    EXPECT_EQ(r->press_x, 77);
    EXPECT_EQ(r->press_y, 66);
}

// ---- Keys ----

TEST_F(InputHistoryTest, KeyCountersCountHoldsAndReleases) {
    KeyHistory* k = KeyHistory::New();
    ASSERT_NE(k, nullptr);
    const u16 a = Keys::kA, none = 0;
    k->Step(&none);
    // Never pressed: the released counters count from 0 after init.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(k->released[i], 1u) << "counter " << i;
    k->Step(&a);
    k->Step(&a);
    // A feeds counter 4 and B counter 5. A key's held count is 1 on its first pressed frame,
    // unlike a touch's held_frames, which starts at 0, so two steps give 2.
    EXPECT_EQ(k->held[4], 2u);
    EXPECT_EQ(k->released[4], 0u);
    // B was up in the empty step and in both steps with A, hence 3.
    EXPECT_EQ(k->released[5], 3u);
    k->Step(&none);
    EXPECT_EQ(k->held[4], 0u);
    EXPECT_EQ(k->released[4], 1u);
    // previous is the word of the step before, so it still shows A after an empty step.
    EXPECT_EQ(k->previous, Keys::kA);
    k->ClearCounters();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(k->held[i] + k->released[i], 0u);
}

TEST_F(InputHistoryTest, EachButtonFeedsItsOwnCounter) {
    for (int i = 0; i < 12; ++i) {
        KeyHistory* k = KeyHistory::New();
        const u16 word = Keys::kCounterButtons[i];
        k->Step(&word);
        for (int j = 0; j < 12; ++j) EXPECT_EQ(k->held[j], j == i ? 1u : 0u) << "button " << i << " counter " << j;
        Engine::Free(k);
    }
}

TEST_F(InputHistoryTest, AxesTakeTheSecondButtonWhenBothArePressed) {
    struct Row {
        u16 word;
        s8 h, v, s;
    };
    // Up, Right and L give 1, and Down, Left and R give -1. Opposite buttons do not cancel to 0:
    // the -1 side wins.
    const Row rows[] = {
        {Keys::kUp, 0, 1, 0},
        {Keys::kDown, 0, -1, 0},
        {u16(Keys::kUp | Keys::kDown), 0, -1, 0},
        {u16(Keys::kRight | Keys::kLeft), -1, 0, 0},
        {Keys::kRight, 1, 0, 0},
        {Keys::kL, 0, 0, 1},
        {u16(Keys::kL | Keys::kR), 0, 0, -1},
        {0, 0, 0, 0},
    };
    // One record runs through the whole table, so the axes of one row must turn up as the previous
    // values in the next.
    KeyHistory* k = KeyHistory::New();
    s8 ph = 0, pv = 0, ps = 0;
    for (const Row& row : rows) {
        k->Step(&row.word);
        EXPECT_EQ(k->horizontal, row.h) << std::hex << row.word;
        EXPECT_EQ(k->vertical, row.v) << std::hex << row.word;
        EXPECT_EQ(k->shoulder, row.s) << std::hex << row.word;
        EXPECT_EQ(k->previous_horizontal, ph);
        EXPECT_EQ(k->previous_vertical, pv);
        EXPECT_EQ(k->previous_shoulder, ps);
        ph = row.h, pv = row.v, ps = row.s;
    }
}

TEST_F(InputHistoryTest, WaitFlagHidesButtonsUntilAllAreReleased) {
    KeyHistory* k = KeyHistory::New();
    k->flags = 1;
    const u16 b = Keys::kB, none = 0;
    // While the flag is set, B is hidden from both the button word and its counter. The empty word
    // clears the flag, and the next B then counts from 1.
    k->Step(&b);
    EXPECT_EQ(k->buttons, 0);
    EXPECT_EQ(k->held[5], 0u);
    k->Step(&none);
    EXPECT_EQ(k->flags, 0u);
    k->Step(&b);
    EXPECT_EQ(k->held[5], 1u);
}

TEST_F(InputHistoryTest, WithoutAWordTheKeyRegisterAndTheExtendedKeysAreRead) {
    ASSERT_TRUE(io_init());
    // The extended word is active low like the key register: a cleared bit means a pressed button.
    auto* extended = reinterpret_cast<volatile u16*>(std::uintptr_t{0x027FFFA8});
    const u16 saved = *extended;
    io_write(0x04000130, 0x3FF & ~(Keys::kA | Keys::kUp), 2);  // a held key reads 0
    *extended = static_cast<u16>(~Keys::kX & 0x2C00);           // X held in the extended word
    KeyHistory* k = KeyHistory::New();
    k->Step(nullptr);
    // The step merges both sources into one word, with A and Up from the register and X from the
    // extended word.
    EXPECT_EQ(k->buttons, Keys::kA | Keys::kUp | Keys::kX);
    EXPECT_EQ(k->vertical, 1);
    EXPECT_EQ(k->held[6], 1u);
    // Ten set bits mean no key is held, so A and Up do not stay pressed in the register after this
    // test.
    io_write(0x04000130, 0x3FF, 2);
    *extended = saved;
}

}  // namespace
