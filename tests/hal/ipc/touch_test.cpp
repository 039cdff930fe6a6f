// The touch-panel controller behind tag 6 and the game's touch layer: the two
// commands and their completions, the identity calibration, the sample words
// and the ring, the bounded wait and the hard faults.
#include "tests/support/boot_fixture.h"

#include "hal/ipc/boot2_ipc.h"
#include "hal/ipc/tsc_arm7.h"
#include "src/system/pxi.h"
#include "src/system/touch_panel.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the touch layer against the modelled controller and checks calibration, commands, samples
// and faults. All but the sample-unpacking test run in a child process: the lambda stores numbers
// in a Record, and the parent compares them, and often the child's stderr, afterwards. A command
// goes out as two words on tag 6, its completion is queued, and a turn of the bounded wait
// delivers it; later turns put frame samples in the ring. The command, ring, wait and fault tests
// therefore call tp_init or tp_boot before anything else. The slot numbers written in a lambda
// must match those the parent reads.
TEST(Touch, PublishedCalibrationIsTheIdentity) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        TpCalibration c{};
        out.values[0] = tp_firmware_calibration(&c);
        tp_set_calibration(&c);
        const TpState& s = data_020a80cc();
        const TpCalibration& live = data_020a80e4();
        // The order here fixes slots 1 to 6, which the parent checks by number. With raw equal to
        // dot, the span 224 - 32 = 192 is the same on both sides, so the dot size is 192 * 256 /
        // 192 = 256, the offset is 0, and the inverse is 0x10000000 / 256 = 0x100000.
        const s32 fields[6] = {live.x0, live.x_dot_size, live.x_dot_inverse, live.y0, live.y_dot_size, live.y_dot_inverse};
        for (int i = 0; i < 6; ++i) out.values[1 + i] = static_cast<u32>(fields[i]);
        out.values[7] = s.calibration_live;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 256u);
    EXPECT_EQ(r.values[3], 0x100000u);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_EQ(r.values[5], 256u);
    EXPECT_EQ(r.values[6], 0x100000u);
    EXPECT_EQ(r.values[7], 1u);
    EXPECT_THAT(run.err, HasSubstr("[tsc] firmware touch calibration published at 0x027ffc80+0x58: raw "
                                   "(32,32)/(224,176) dot (32,32)/(224,176). raw == dot, so the transform "
                                   "src/func_0205eb58 computes is the identity on this port's QV-pixel samples.\n"));
}

// The return value of tp_firmware_calibration separates the two cases: 1 when a calibration was
// published, as in the test above, and 0 here. The stderr line is checked too, so that a zero from
// some other cause does not pass for the switch.
TEST(Touch, UnpublishedCalibrationLeavesTheGameUncalibrated) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_TP_CALIB", "0"}}, r, [](Record& out) {
        TpCalibration c{};
        out.values[0] = tp_firmware_calibration(&c);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);  // all four raw words are zero
    EXPECT_THAT(run.err, HasSubstr("[tsc] VORNAX_TP_CALIB=0: the firmware touch calibration is NOT published"));
}

// One row for tp_calibration_from_points: two reference points, each given as raw and dot
// coordinates, then the expected result and fields. A result of 0 means accepted and 1 refused.
// The expected fields count only for accepted rows, so the zeros in refused rows are placeholders
// that no check reads.
struct PointsCase {
    const char* name;
    u32 raw_x1, raw_y1, dot_x1, dot_y1, raw_x2, raw_y2, dot_x2, dot_y2;
    s32 result;
    s32 x0, x_dot_size, y0, y_dot_size;
};

// In scaled_and_shifted the raw x span is 800 and the dot span 200, so the dot size is 800 * 256 /
// 200 = 1024, or four raw units per dot. Dot 20 then accounts for 80 of raw 100, leaving an offset
// of 20, which x0 holds times four as 80. The refused rows step just past a limit (raw 4096, dot x
// 256, dot y 192) or make a span zero. The last row keeps each coordinate within its limit, but
// 4095 * 256 / 1 = 1048320 is too large for a dot size.
const PointsCase kPoints[] = {
    {"identity", 32, 32, 32, 32, 224, 176, 224, 176, 0, 0, 256, 0, 256},
    {"scaled_and_shifted", 100, 100, 20, 20, 900, 700, 220, 170, 0, 80, 1024, 80, 1024},
    {"raw_x_4096", 4096, 32, 32, 32, 224, 176, 224, 176, 1, 0, 0, 0, 0},
    {"raw_y_4096", 32, 32, 32, 32, 224, 4096, 224, 176, 1, 0, 0, 0, 0},
    {"dot_x_256", 32, 32, 256, 32, 224, 176, 224, 176, 1, 0, 0, 0, 0},
    {"dot_y_192", 32, 32, 32, 32, 224, 176, 224, 192, 1, 0, 0, 0, 0},
    {"same_dot_x", 32, 32, 32, 32, 224, 176, 32, 176, 1, 0, 0, 0, 0},
    {"same_raw_y", 32, 32, 32, 32, 224, 32, 224, 176, 1, 0, 0, 0, 0},
    {"dot_size_out_of_range", 4095, 32, 1, 32, 0, 176, 0, 176, 1, 0, 0, 0, 0},
};

TEST(Touch, CalibrationFromPointsRefusesWhatCannotBeACalibration) {
    constexpr int kCount = sizeof kPoints / sizeof kPoints[0];
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        for (int i = 0; i < kCount; ++i) {
            const PointsCase& c = kPoints[i];
            TpCalibration cal{};
            const s32 result = tp_calibration_from_points(&cal, c.raw_x1, c.raw_y1, c.dot_x1, c.dot_y1, c.raw_x2,
                                                          c.raw_y2, c.dot_x2, c.dot_y2);
            // Each case takes five consecutive slots, so the nine rows fill slots 0 to 44. A new
            // row needs five more slots in Record, and a new field needs the stride changed both
            // here and in the parent's loop.
            out.values[i * 5] = static_cast<u32>(result);
            out.values[i * 5 + 1] = static_cast<u32>(cal.x0);
            out.values[i * 5 + 2] = static_cast<u32>(cal.x_dot_size);
            out.values[i * 5 + 3] = static_cast<u32>(cal.y0);
            out.values[i * 5 + 4] = static_cast<u32>(cal.y_dot_size);
        }
    });
    EXPECT_CHILD_RAN(run, r);
    for (int i = 0; i < kCount; ++i) {
        const PointsCase& c = kPoints[i];
        EXPECT_EQ(r.values[i * 5], static_cast<u32>(c.result)) << c.name;
        // Past this point only accepted rows are compared; for a refusal the result code is the
        // whole contract, and what the call left in the calibration is not tested.
        if (c.result != 0) continue;
        EXPECT_EQ(r.values[i * 5 + 1], static_cast<u32>(c.x0)) << c.name;
        EXPECT_EQ(r.values[i * 5 + 2], static_cast<u32>(c.x_dot_size)) << c.name;
        EXPECT_EQ(r.values[i * 5 + 3], static_cast<u32>(c.y0)) << c.name;
        EXPECT_EQ(r.values[i * 5 + 4], static_cast<u32>(c.y_dot_size)) << c.name;
    }
}

// The two halfwords of one packed sample and the entry they should unpack to, with the members of
// expected in the order x, y, touch, validity.
struct SampleCase {
    u16 low, high;
    TpSample expected;
};

TEST(Touch, SampleWordsUnpackIntoARingEntry) {
    // (pen down << 24) | (y << 12) | x, as the two halfwords at 0x027FFFAA/AC.
    const SampleCase cases[] = {
        {0xF0FF, 0x010B, {255, 191, 1, 0}},  // pen down at (255, 191)
        {0x2064, 0x0103, {100, 50, 1, 0}},   // pen down at (100, 50)
        {0x0000, 0x0000, {0, 0, 0, 0}},
        {0x0000, 0x0600, {0, 0, 0, 3}},      // validity bits 9-10
    };
    // The y field straddles the halfwords: its low four bits are the top nibble of low, its high
    // eight the bottom byte of high. For 0xF0FF and 0x010B the joined word is 0x010BF0FF, which
    // gives x 0x0FF = 255, y 0x0BF = 191 and the pen bit set. This test calls a plain conversion,
    // so it needs neither a child nor a bring-up.
    for (const SampleCase& c : cases) {
        const TpSample s = tp_sample_from_words(c.low, c.high);
        EXPECT_EQ(s.x, c.expected.x) << std::hex << c.low << " " << c.high;
        EXPECT_EQ(s.y, c.expected.y) << std::hex << c.low << " " << c.high;
        EXPECT_EQ(s.touch, c.expected.touch) << std::hex << c.low << " " << c.high;
        EXPECT_EQ(s.validity, c.expected.validity) << std::hex << c.low << " " << c.high;
    }
}

// The game's bring-up sends its two commands; each completion is posted from a
// turn of the bounded wait, never from the send.
TEST(Touch, BootCompletesBothCommandsThroughTheWait) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        out.values[0] = static_cast<u32>(tp_boot());
        const TpState& s = data_020a80cc();
        out.values[1] = s.pending;
        out.values[2] = s.errors;
        out.values[3] = s.pen;
        out.values[4] = s.ring_entries;
        out.values[5] = s.ring.get() == data_020a0df8();
        // The counters are copied before tp_boot_report runs, so the numbers checked below belong
        // to the bring-up alone.
        const TscCounters c = tsc_counters();
        out.values[6] = c.words_in;
        out.values[7] = c.commands;
        out.values[8] = c.completions_out;
        out.values[9] = c.turns;
        out.values[10] = c.waits;
        tp_boot_report();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 2u);
    EXPECT_EQ(r.values[4], 9u);
    EXPECT_EQ(r.values[5], 1u);
    // Two commands of two words each make 4 words in. Two completions in two turns over two waits
    // show that neither wait needed more than one turn to be answered.
    EXPECT_EQ(r.values[6], 4u);
    EXPECT_EQ(r.values[7], 2u);
    EXPECT_EQ(r.values[8], 2u);
    EXPECT_EQ(r.values[9], 2u);
    EXPECT_EQ(r.values[10], 2u);
    EXPECT_THAT(run.err, HasSubstr("[tsc] command word 1 of 2: 0x02000303 (src/func_0205edd8(3, 0x1e), the sampling setup)\n"));
    EXPECT_THAT(run.err, HasSubstr("[tsc] command 0x02000303 + 0x0101001e -- src/func_0205edd8(3, 0x1e), the sampling "
                                   "setup. Completion 0x01000300 (bit 3) QUEUED; it is posted from a turn, never from "
                                   "here.\n"));
    EXPECT_THAT(run.err, HasSubstr("[tsc] completion 0x01000100 -> the ARM9\n"));
    EXPECT_THAT(run.err, HasSubstr("  [rom-a054] R2d func_0203bbc0: the ROM's own touch-panel bring-up ran. channel 6 "
                                   "answered 2 command(s) with 2 completion(s) in 2 turn(s); +0x34 (errors) 0x0000, "
                                   "+0x36 (pending) 0x0000, +0x30 (calibration live) 1, +0x32 (pen) 2; ring at +0x10 "
                                   "with 9 entries, cursor 0\n"));
    EXPECT_THAT(run.err, HasSubstr("x0 0, xDotSize 256, 0x10000000/xDotSize 1048576, y0 0, yDotSize 256, "
                                   "0x10000000/yDotSize 1048576 }, so the transform src/func_0205ea28 runs is the "
                                   "IDENTITY -- a QV-pixel sample crosses it unchanged.\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("BOUNDED WAIT GAVE UP")));
}

// A turn adds to the ring only when a new frame sample is there. The sequence none, sample, none,
// sample returns 0, 1, 0, 1 and moves the cursor to 1 and then 2, so an idle turn neither repeats
// the last sample nor advances the ring.
TEST(Touch, OneSampleAFrameAndNothingWithoutANewSample) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        tp_boot();
        out.values[0] = static_cast<u32>(tsc_turn());  // no new frame sample: nothing
        out.values[1] = static_cast<u32>(tsc_turn_with_sample());
        out.values[2] = data_020a80cc().cursor;
        out.values[3] = static_cast<u32>(tsc_turn());
        out.values[4] = static_cast<u32>(tsc_turn_with_sample());
        out.values[5] = data_020a80cc().cursor;
        out.values[6] = tsc_auto_sample_count();
        const TpSample& entry = data_020a0df8()[1];
        // Packs the entry back into the layout of the sample words so that one slot can carry it;
        // a pen down at (100, 50) would read 0x01032064. Validity is left out of the packed value.
        out.values[7] = entry.x | (u32(entry.y) << 12) | (u32(entry.touch) << 24);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 2u);
    EXPECT_EQ(r.values[6], 2u);
    EXPECT_EQ(r.values[7], 0u);  // the host's stylus is up at (0, 0)
}

// The switch stops samples, not commands: pending still reaches 0 during the bring-up, while a
// turn returns 0 even when a new sample is offered, and the automatic sample count stays at 0.
TEST(Touch, RingSwitchOffLeavesTheRingToTheHostPoll) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_TP_RING", "0"}}, r, [](Record& out) {
        tp_boot();  // completions still come through the wait
        out.values[0] = data_020a80cc().pending;
        out.values[1] = static_cast<u32>(tsc_turn_with_sample());
        out.values[2] = static_cast<u32>(tsc_turn());
        out.values[3] = tsc_auto_sample_count();
        tsc_census();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_THAT(run.err, HasSubstr("[tsc:census] ring not armed (VORNAX_TP_RING=0)"));
}

TEST(Touch, AWaitNothingAnswersGivesUpAndTheBootGoesOn) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        tp_init();
        // The pending bit is set by hand with no command sent, so no completion is queued that
        // could clear it. An unbounded spin would hang here; tsc_wait returns after 64 turns,
        // counts one surrender and leaves bit 0x20 set, as the message shows.
        data_020a80cc().pending = 0x20;
        tsc_wait(0x20);
        out.values[0] = tsc_counters().wait_gave_up;
        tsc_census();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_THAT(run.err, HasSubstr("[tsc] BOUNDED WAIT GAVE UP: src/func_0205ea10's spin on +0x36 bit mask 0x20 is "
                                   "still set after 64 turn(s) and the completion queue is empty. +0x34 reads 0x0000, "
                                   "+0x36 reads 0x0020."));
    EXPECT_THAT(run.err, HasSubstr(", A WAIT GAVE UP\n"));
}

// One bad sequence of words and the reason the fault must print. The name also becomes the test's
// suffix, so it must be unique and hold only letters, digits and underscores.
struct FaultCase {
    const char* name;
    std::vector<u32> data;  // tag-6 words the game sends, after its bring-up when `after_boot`
    bool after_boot;
    const char* reason;
};

class TouchFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(TouchFaults, EndTheRunWithCode24) {
    const FaultCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        if (c.after_boot) tp_boot();
        else tp_init();
        // Words go out back to back with no wait between them, so no turn gets to drain the
        // completion queue. The queue_full row depends on this.
        for (u32 data : c.data) PXI_SendFifoWord(6, data, false);
        out.values[0] = 1;  // never reached
    });
    EXPECT_TRUE(r.ok) << run.err;
    // The fault ends the child from inside a send, so 24 is the expected exit code and slot 0 must
    // still be 0; a 1 there would mean that every send had returned.
    EXPECT_EQ(run.exit_code, 24) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    // The text on both sides pins the whole reason, so a row must quote it in full and not just a
    // part.
    EXPECT_THAT(run.err, HasSubstr(std::string("[tsc] HARD FAULT on PXI channel 6: ") + c.reason + " (word 0x"));
    EXPECT_THAT(run.err, HasSubstr("The ROM's own senders are only src/func_0205edd8 and src/func_0205eeac;"));
}

// The first row sends a stray word after a complete bring-up; the second opens a command with
// 0x02000303 and follows it with 0x01010000 where 0x0101001E belongs. The third sends that valid
// pair nine times, so each word is acceptable by itself and only the undrained completions cause
// the fault.
INSTANTIATE_TEST_SUITE_P(
    Words, TouchFaults,
    testing::Values(
        FaultCase{"third_command", {0x2000200}, true, "this is not the first word of either command the ROM sends"},
        FaultCase{"wrong_second_word", {0x2000303, 0x1010000}, false,
                  "this is not the second word of the command that opened"},
        FaultCase{"queue_full",
                  {0x2000303, 0x101001E, 0x2000303, 0x101001E, 0x2000303, 0x101001E, 0x2000303, 0x101001E, 0x2000303,
                   0x101001E, 0x2000303, 0x101001E, 0x2000303, 0x101001E, 0x2000303, 0x101001E, 0x2000303, 0x101001E},
                  false, "the completion queue is full"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The words are handed straight to the receive callback, so no command is needed. Bits 8 to 15
// name the command, and that number picks the error bit: 0x1000300 with the error flag set gives
// bit 3, and 0x1000104, whose failure is in its low byte, gives bit 1. The second read returns
// 0x0A, both bits, so errors add up and reading them does not clear them.
TEST(Touch, ReturnedCommandSetsItsErrorBit) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        tp_init();
        tp_on_word(6, 0x1000300, true);
        out.values[0] = tp_errors(0xFFFF);
        tp_on_word(6, 0x1000104, false);  // command 1 answered with error kind 3
        out.values[1] = tp_errors(0xFFFF);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u << 3);
    EXPECT_EQ(r.values[1], (1u << 3) | (1u << 1));
}

}  // namespace
