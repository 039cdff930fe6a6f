// The inter-processor FIFO model and the host ARM7: the handshake, the FIFO
// flags and errors, words answered or returned by tag, the spin guard, the
// channel-8 requests and the place of the records their words point at.
#include "tests/support/boot_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "hal/ipc/boot2_ipc.h"
#include "hal/online/wm_arm7.h"
#include "platform/fixed_memory.h"
#include "src/system/pxi.h"
#include "src/system/touch_panel.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The read is two bytes wide, so the result can be compared whole with a combination of kFifo
// flags. An exact comparison then also proves that no other flag is set, such as an unexpected
// error.
u32 fifocnt() { return reg(kRegIpcFifoCnt, 2); }

// A far side that keeps what it is sent (for the word layout) and answers
// nothing.
PxiWord g_seen[32];
// Stops at 32: later words are neither stored nor counted. The test bodies copy this and the words
// themselves into their Record, since they run in the child process.
unsigned g_seen_count = 0;
void record_word(PxiWord word) {
    if (g_seen_count < 32) g_seen[g_seen_count++] = word;
}
void no_power_on() {}
// Does nothing at power-on and sends no answer of its own, so a test using it decides when a reply
// arrives by calling arm7_push.
const ProcessorModel kRecorder = {"recorder", &no_power_on, &record_word, nullptr};

TEST(Ipc, HandshakeCompletesInNineWritesWithBothSidesAtZero) {
    Record r;
    // The body runs in a child process and its findings come back through the Record. A value the
    // child never reached stays zero, which the tests that end the child early rely on.
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        PXI_Init();
        IpcCounters c = ipc_counters();
        out.values[0] = c.sync_done;
        out.values[1] = c.sync_steps;
        out.values[2] = reg(kRegIpcSync, 2);
        out.values[3] = reg(kRegIpcFifoCnt, 2);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 9u);
    EXPECT_EQ(r.values[2], 0u);  // ARM9 output 0, ARM7 output 0
    // 0x8501 is 0x8000 for enable, 0x0400 for the receive interrupt, 0x0100 for an empty receive
    // queue and 0x0001 for an empty send queue. The send-clear and error-acknowledge bits are
    // actions and do not read back.
    EXPECT_EQ(r.values[3], 0x8501u);  // enabled, receive interrupt, both queues empty
    EXPECT_THAT(run.err, HasSubstr("[ipc] sync complete after 9 steps, 17 reads\n"));
}

TEST(Ipc, SeventeenthWordWithNoFarSideIsRefusedUntilTheErrorIsAcknowledged) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        ipc_reset_for_tests(nullptr);
        // The reset leaves the FIFO disabled, and there is no far side to shake hands with, so the
        // test enables it directly instead of calling PXI_Init.
        set_reg(kRegIpcFifoCnt, kFifoEnable, 2);
        // Data 0 to 15 fill the queue exactly. With nothing attached to take the words out, they
        // stay there and the full flag holds.
        for (u32 i = 0; i < 16; ++i) set_reg(kRegIpcFifoSend, pxi_word(31, i, false));
        out.values[0] = fifocnt();
        // The refused word is the one in the log: data sits above bit 6 and the tag in the low
        // five bits, so 16 << 6 | 31 is 0x41f.
        set_reg(kRegIpcFifoSend, pxi_word(31, 16, false));
        out.values[1] = fifocnt();
        // Writing the error bit as 1 clears it. Enable has to be in the same write, because the
        // write sets the whole control register. The queue is untouched, so it still reads as full
        // afterwards.
        set_reg(kRegIpcFifoCnt, kFifoEnable | kFifoError, 2);
        out.values[2] = fifocnt();
        out.values[3] = ipc_counters().errors;
        out.values[4] = ipc_counters().sends;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], kFifoEnable | kFifoSendFull | kFifoRecvEmpty);
    EXPECT_EQ(r.values[1], kFifoEnable | kFifoSendFull | kFifoRecvEmpty | kFifoError);
    EXPECT_EQ(r.values[2], kFifoEnable | kFifoSendFull | kFifoRecvEmpty);
    EXPECT_EQ(r.values[3], 1u);
    // The counter counts attempts: 16 accepted words and the refused one.
    EXPECT_EQ(r.values[4], 17u);
    EXPECT_THAT(run.err, HasSubstr("[ipc] no ARM7 model attached: the registers are modelled but nothing answers them\n"));
    EXPECT_THAT(run.err, HasSubstr("[ipc] send 0x0000041f REFUSED: send FIFO full\n"));
}

TEST(Ipc, SendsWhileTheFifosAreDisabledAreDropped) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        // This reset leaves the FIFO disabled, which is the state under test. The recorder is
        // attached so that a word that got through would show up in its count.
        ipc_reset_for_tests(&kRecorder);
        set_reg(kRegIpcFifoSend, pxi_word(8, 1, false));
        out.values[0] = g_seen_count;
        out.values[1] = fifocnt();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    // A dropped send raises no error flag, unlike a send to a full queue; the queues simply both
    // read as empty.
    EXPECT_EQ(r.values[1], kFifoSendEmpty | kFifoRecvEmpty);
    EXPECT_THAT(run.err, HasSubstr("[ipc] send 0x00000048 DROPPED: the FIFO is not enabled\n"));
}

// One word is pushed and read twice. The first read empties the queue without an error; the second
// finds nothing, repeats 0x12345678 and sets the error flag, which counts as one error.
TEST(Ipc, ReadingAnEmptyReceiveFifoGivesThePreviousWordAndSetsTheError) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        set_reg(kRegIpcFifoCnt, kFifoEnable, 2);  // no receive interrupt: words stay queued
        arm7_push(0x12345678);
        out.values[0] = fifocnt();
        out.values[1] = reg(kRegIpcFifoRecv);
        out.values[2] = fifocnt();
        out.values[3] = reg(kRegIpcFifoRecv);
        out.values[4] = fifocnt();
        out.values[5] = ipc_counters().errors;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], kFifoEnable | kFifoSendEmpty);
    EXPECT_EQ(r.values[1], 0x12345678u);
    EXPECT_EQ(r.values[2], kFifoEnable | kFifoSendEmpty | kFifoRecvEmpty);
    EXPECT_EQ(r.values[3], 0x12345678u);
    EXPECT_EQ(r.values[4], kFifoEnable | kFifoSendEmpty | kFifoRecvEmpty | kFifoError);
    EXPECT_EQ(r.values[5], 1u);
}

// With the model off, registers act as plain storage, yet reads of IPCSYNC are still counted. A
// program waiting for a handshake that cannot come therefore ends with exit code 23 instead of
// hanging.
TEST(Ipc, ModelOffReadsZeroAndStillCountsTowardTheGuard) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_MODEL", "0"}, {"VORNAX_IPC_SPIN_CAP", "5"}}, r, [](Record& out) {
        out.values[0] = reg(kRegIpcFifoRecv);
        set_reg(kRegIpcSync, 0x0300, 2);  // falls through to the register store
        for (int i = 0; i < 5; ++i) out.values[1 + i] = reg(kRegIpcSync, 2);
        out.values[10] = 1;  // reached: five reads are within the cap
        // The sixth read is the one over the cap of five. The message names the cap (5 reads)
        // while the report line shows the reads made (reads=6).
        reg(kRegIpcSync, 2);
        out.values[11] = 1;  // never reached
    });
    EXPECT_TRUE(r.ok) << run.err;
    EXPECT_EQ(run.exit_code, 23) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0x0300u);  // the plain register, no model behind it
    EXPECT_EQ(r.values[10], 1u);
    EXPECT_EQ(r.values[11], 0u);
    EXPECT_THAT(run.err, HasSubstr("[ipc] BOUNDED-SPIN GUARD: 5 reads of IPCSYNC with no handshake progress. The ARM7 "
                                   "model is DISABLED (VORNAX_IPC_MODEL=0)."));
    EXPECT_THAT(run.err, HasSubstr("[ipc:spin-guard] sync=PENDING steps=0 reads=6 "));
}

// The text given in the environment, and how many reads of IPCSYNC it must allow before the next
// one ends the child.
struct CapCase {
    const char* value;
    int reads_allowed;
};

class SpinCap : public testing::TestWithParam<CapCase> {};

// Makes exactly the allowed reads, marks that it got there, then makes one more, which must end
// the child. Checking both sides catches a cap that is off by one as well as one parsed in the
// wrong base.
TEST_P(SpinCap, IsReadInAnyCBase) {
    const CapCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_SPIN_CAP", c.value}}, r, [&](Record& out) {
        for (int i = 0; i < c.reads_allowed; ++i) reg(kRegIpcSync, 2);
        out.values[0] = 1;
        reg(kRegIpcSync, 2);
        out.values[1] = 1;
    });
    EXPECT_TRUE(r.ok) << run.err;
    EXPECT_EQ(run.exit_code, 23) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_THAT(run.err, HasSubstr("[ipc] BOUNDED-SPIN GUARD: " + std::to_string(c.reads_allowed) +
                                   " reads of IPCSYNC with no handshake progress. The ARM7 model is attached but "
                                   "silent."));
}

// C prefixes choose the base: 0x10 is 16, the leading zero makes 010 octal and so 8, and 12 is
// decimal. The read count also names each case, so two cases with the same count would clash.
INSTANTIATE_TEST_SUITE_P(Values, SpinCap,
                         testing::Values(CapCase{"0x10", 16}, CapCase{"010", 8}, CapCase{"12", 12}),
                         [](const testing::TestParamInfo<CapCase>& info) { return std::to_string(info.param.reads_allowed); });

// Four rounds of three reads make twelve, well over the cap of three, but the write after each
// round starts the count again. If writes did not reset it, the fourth read would end the child.
TEST(Ipc, AWriteOfIpcSyncResetsTheGuardsCount) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_SPIN_CAP", "3"}}, r, [](Record& out) {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 3; ++i) reg(kRegIpcSync, 2);
            set_reg(kRegIpcSync, 0, 2);
        }
        out.values[0] = 1;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
}

// The word makes a full round trip inside the send: the host finds no driver for tag 31, pushes it
// back flagged, and the game's handler receives and drops it. Were a flagged word returned again,
// the two sides would pass it back and forth without end.
TEST(Ipc, AWordOnAnUnclaimedTagComesBackFlaggedAndIsDropped) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        PXI_Init();
        // PXI_Init already moves the counters, so the checks use the difference between two
        // snapshots.
        const IpcCounters before = ipc_counters();
        out.values[0] = static_cast<u64>(PXI_SendFifoWord(31, 0x123, false));
        const IpcCounters after = ipc_counters();
        out.values[1] = after.sends - before.sends;
        out.values[2] = after.nak_pushes - before.nak_pushes;
        out.values[3] = after.receives - before.receives;
        out.values[4] = after.deliveries - before.deliveries;
        out.values[5] = arm7_refusals();
        out.values[6] = fifocnt();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);  // the game's handler sends nothing back for a flagged word
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6] & kFifoRecvEmpty, kFifoRecvEmpty);
    EXPECT_THAT(run.err, HasSubstr("[arm7] UNCLAIMED CHANNEL 31 (word 0x000048df, data 0x0000123). No host ARM7 driver "
                                   "holds it.\n"));
}

// A word that has no callback on the game's side is returned to the ARM7, which
// counts it as refused by the ARM9.
TEST(Ipc, AWordTheGameHasNoCallbackForIsReturnedToTheArm7) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        PXI_Init();
        const IpcCounters before = ipc_counters();
        // Delivery happens inside this call, as PXI_Init has enabled the receive interrupt. By the
        // time it returns, the game's handler has already sent the word back.
        arm7_push(pxi_word(3, 0x55, false));
        const IpcCounters after = ipc_counters();
        out.values[0] = after.sends - before.sends;
        out.values[1] = arm7_refusals();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    // 0x55 << 6 | 3 is 0x1543; the returned word is 0x1563 because the no-handler flag is bit 5,
    // 0x20.
    EXPECT_THAT(run.err, HasSubstr("[arm7] tag 3: the ARM9 has no handler (word 0x00001563)\n"));
}

struct TagCase {
    const char* name;
    u32 tag;
    const char* line;   // with the IPC log on
    u64 returned;       // words pushed back with the no-handler flag
};

class Arm7Tags : public testing::TestWithParam<TagCase> {};

// Each tag takes one of two paths. An observed tag is logged and nothing comes back; a held or
// unclaimed tag has its word pushed back with the flag set and with the same tag and data.
TEST_P(Arm7Tags, AreAnsweredObservedOrReturnedByTheTable) {
    const TagCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [&](Record& out) {
        // Without the receive interrupt the game's handler does not run, so a returned word waits
        // in the queue where the test can read it raw.
        set_reg(kRegIpcFifoCnt, kFifoEnable, 2);  // queued, not delivered
        const IpcCounters before = ipc_counters();
        set_reg(kRegIpcFifoSend, pxi_word(c.tag, 0x1000, false));
        out.values[0] = ipc_counters().nak_pushes - before.nak_pushes;
        // The queue is checked before the read, because reading an empty queue would set the error
        // flag and give a stale word.
        out.values[1] = (fifocnt() & kFifoRecvEmpty) ? 0 : reg(kRegIpcFifoRecv);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], c.returned) << run.err;
    if (c.returned) {
        EXPECT_EQ(r.values[1], pxi_word(c.tag, 0x1000, true));
    }
    EXPECT_THAT(run.err, HasSubstr(c.line));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arm7Tags,
    testing::Values(TagCase{"sound_observed", 7, "[arm7] tag 7 observed, not consumed: sound command", 0},
                    TagCase{"backup_observed", 11, "[arm7] tag 11 observed, not consumed: cart backup", 0},
                    TagCase{"zqb_observed", 13, "[arm7] tag 13 observed, not consumed: ZQB slot", 0},
                    TagCase{"channel8_held", 8,
                            "[arm7] tag 8: held, no driver -- returning the word with the no-handler flag\n", 1},
                    TagCase{"channel12_held", 12,
                            "[arm7] tag 12: held, no driver -- returning the word with the no-handler flag\n", 1},
                    TagCase{"unclaimed", 20, "[arm7] UNCLAIMED CHANNEL 20 (word 0x00040014, data 0x0001000)", 1}),
    [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// ---- Channel 8 ----

u64 g_completions = 0;
u32 g_completion_value = 0;
void* g_completion_result = nullptr;
// Receives the same result pointer that was passed with the request, which lets the tests check
// that the reply was matched to it.
void count_completion(u32 value, void* result) {
    ++g_completions;
    g_completion_value = value;
    g_completion_result = result;
}

// A request sends two words: a command word and the address of its data. The command's high half,
// 0x12, ends up in the low byte of the first; its low half, 0x34, is the offset added to the
// buffer's address in the second.
TEST(Ipc, Channel8RequestWordsCarryAnAddressThatFitsTheDataBits) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        PXI_Init();
        pxi_ch8_init();
        // Swapped in only after PXI_Init, whose handshake needs a far side that answers. The reset
        // disables the FIFO, so the next line has to enable it again.
        ipc_reset_for_tests(&kRecorder);  // the words stay with the recorder
        set_reg(kRegIpcFifoCnt, 0xC408, 2);
        static u8 result;
        out.values[0] = pxi_ch8_request(0x00120034, &count_completion, &result);
        // No reply has come, so the first request is still pending. This one returns 1 and sends
        // nothing, which is why the recorder holds two words and not four.
        out.values[1] = pxi_ch8_request(0x00120034, &count_completion, &result);  // busy
        out.values[2] = g_seen_count;
        out.values[3] = g_seen[0];
        out.values[4] = g_seen[1];
        out.values[5] = p32_narrow(pxi_ch8_buffer());
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    ASSERT_EQ(r.values[2], 2u);
    EXPECT_EQ(r.values[3], pxi_word(8, 0x2006312, false));
    const u64 address = pxi_word_data(static_cast<u32>(r.values[4]));
    EXPECT_EQ(address, r.values[5] + 0x34);
    // A word carries 26 data bits and the offset is 16 bits wide, so the buffer has to lie at
    // least 0xFFFF below 1 << 26. A buffer placed higher would lose the top bits of its address.
    EXPECT_LT(r.values[5] + 0xFFFF, u64{1} << 26);  // any offset of a command still fits
    EXPECT_GE(r.values[5], kIpcRecordPage);
}

// What one reply must leave behind. The data holds a code above bit 8 and a value in the low byte,
// so (112 << 8) | 0x5A is code 112 with value 0x5A.
struct ReplyCase {
    const char* name;
    u32 data;
    bool flagged;
    u32 value;     // the completion's value
    int slot;      // the result slot written, or -1
    int status;    // the status word set, or -1
    bool pointer;  // the code-103 pointer written
};

class Channel8Replies : public testing::TestWithParam<ReplyCase> {};

// Whatever the reply, the request must complete once, get its own result pointer back and release
// the lock. The side effects depend on the code, and each case also checks that the others'
// targets stayed zero.
TEST_P(Channel8Replies, CompleteTheRequestOnce) {
    const ReplyCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        PXI_Init();
        pxi_ch8_init();
        static u8 slot_bytes[4], pointer_byte, result;
        PxiCh8State& state = pxi_ch8_state();
        for (int i = 0; i < 4; ++i) state.slots[i].pointer = &slot_bytes[i];
        state.pointer = &pointer_byte;
        ipc_reset_for_tests(&kRecorder);
        // The pushes below have to run the game's receive handler, which in turn calls the
        // completion.
        ipc_set_delivery(&PXI_OnReceive);
        set_reg(kRegIpcFifoCnt, 0xC408, 2);
        pxi_ch8_request(0x00010000, &count_completion, &result);
        arm7_push(pxi_word(8, c.data, c.flagged));
        // The first reply has already released the request, so this one finds nothing pending; a
        // second call of the completion would make the count 2.
        arm7_push(pxi_word(8, c.data, c.flagged));  // a second reply completes nothing
        out.values[0] = g_completions;
        out.values[1] = g_completion_value;
        out.values[2] = g_completion_result == &result;
        out.values[3] = state.request_lock;
        // Packs the byte and the status of a slot into one value: a slot that was written reads
        // 0x15A, status 1 above byte 0x5A, and an untouched one reads 0.
        for (int i = 0; i < 4; ++i) out.values[4 + i] = slot_bytes[i] | (state.slots[i].status << 8);
        out.values[8] = state.status[0];
        out.values[9] = state.status[1];
        out.values[10] = pointer_byte;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], c.value);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.values[4 + i], i == c.slot ? 0x15Au : 0u) << "slot " << i;
    EXPECT_EQ(r.values[8], c.status == 0 ? 1u : 0u);
    EXPECT_EQ(r.values[9], c.status == 1 ? 1u : 0u);
    EXPECT_EQ(r.values[10], c.pointer ? 0x5Au : 0u);
}

// The flagged case uses 0x7000, which is code 112 with a zero byte. Slot 0 must nevertheless stay
// untouched, so the flag has to be looked at before the code; the completion then gets 2.
INSTANTIATE_TEST_SUITE_P(
    Codes, Channel8Replies,
    testing::Values(ReplyCase{"returned", 0x7000, true, 2, -1, -1, false},
                    ReplyCase{"slot_112", (112 << 8) | 0x5A, false, 0, 0, -1, false},
                    ReplyCase{"slot_115", (115 << 8) | 0x5A, false, 0, 3, -1, false},
                    ReplyCase{"status_96", (96 << 8) | 0x5A, false, 0x5A, -1, 0, false},
                    ReplyCase{"status_98", (98 << 8) | 0x5A, false, 0x5A, -1, 1, false},
                    ReplyCase{"pointer_103", (103 << 8) | 0x5A, false, 0, -1, -1, true},
                    ReplyCase{"other_code", (7 << 8) | 0x5A, false, 0x5A, -1, -1, false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Code 16 sets the channel's flag and the game carries on; code 3 makes it crash by SIGABRT. The
// flag is recorded between the two pushes because nothing after the second one runs.
TEST(Ipc, Channel12AnswerOtherThanCode16StopsTheGame) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        pxi_ch12_init();
        arm7_push(pxi_word(12, 16 << 8, false));
        out.values[0] = pxi_ch12_flag();
        arm7_push(pxi_word(12, 3 << 8, false));
        out.values[1] = 1;  // never reached
    });
    EXPECT_TRUE(r.ok) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_THAT(run.err, HasSubstr("FATAL: game Crash() reached\n"));
}

// A second processor that never claims a tag: each layer's wait for it gives
// up with a line naming what it waited for, and the boot goes on.
TEST(Ipc, AWaitForATagNeverClaimedGivesUpAndSaysWhatItWaitedFor) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // The recorder claims nothing, and the word of claimed tags is zeroed next, so claims from
        // an earlier power-on cannot satisfy the waits.
        ipc_reset_for_tests(&kRecorder);
        *reinterpret_cast<volatile u32*>(std::uintptr_t{kArm7ClaimedTags}) = 0;
        // The waits in the three initialisers run one after another, each to its own limit of
        // 1048576 polls, and each returns so that the next can start.
        pxi_reset_for_tests();
        pxi_ch12_init();
        pxi_ch8_init();
        tp_init();
        out.values[0] = pxi_wait_remote(8, "a test");
        *reinterpret_cast<volatile u32*>(std::uintptr_t{kArm7ClaimedTags}) = 1u << 8;
        // Tag n is bit n of the claimed word. With bit 8 set the same wait now succeeds and
        // returns 1, where it returned 0 before.
        out.values[1] = pxi_wait_remote(8, "a test");
        out.values[2] = 1;  // the boot went on
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    for (const char* line :
         {"[ipc] channel 12: the second processor did not claim tag 12 in 1048576 polls; given up\n",
          "[ipc] channel 8: the second processor did not claim tag 8 in 1048576 polls; given up\n",
          "[ipc] the touch panel: the second processor did not claim tag 6 in 1048576 polls; given up\n",
          "[ipc] a test: the second processor did not claim tag 8 in 1048576 polls; given up\n"})
        EXPECT_THAT(run.err, HasSubstr(line)) << run.err;
}

// The owner table of the FIFO record page: the program's own is sound, and a
// table whose parts overlap or run past the page is refused line by line.
TEST(IpcRecordPage, OwnersMayNeitherOverlapNorRunPastThePage) {
    int count = 0;
    const IpcRecordOwner* owners = ipc_record_owners(&count);
    ASSERT_EQ(count, static_cast<int>(IpcRecord::Count));
    // The table is in enum order, so a record's number is also its index. An entry added to one
    // has to go in the same place in the other.
    for (int i = 0; i < count; ++i) EXPECT_EQ(static_cast<int>(owners[i].record), i);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ipc_record_table_check(owners, count));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The second owner covers 0xFF to 0x10E and shares one byte with the first. The third starts
    // at 0x100, just where the first ends, so it clashes only with the second. The last ends at
    // 0x4008, past the page's 0x4000. The repeated record number is not reported.
    const IpcRecordOwner broken[] = {
        {IpcRecord::Channel8Buffer, "the first", 0x000, 0x100},
        {IpcRecord::Channel8Buffer, "the second", 0x0FF, 0x10},
        {IpcRecord::Channel8Buffer, "the third", 0x100, 0x10},
        {IpcRecord::Channel8Buffer, "the last", 0x3FF8, 0x10},
    };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ipc_record_table_check(broken, 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ipc] FIFO record page: the second (+0xff, 16 bytes) overlaps the first (+0x0, 256 bytes)\n"
              "[ipc] FIFO record page: the third (+0x100, 16 bytes) overlaps the second (+0xff, 16 bytes)\n"
              "[ipc] FIFO record page: the last (+0x3ff8, 16 bytes) runs past the page's 16384 bytes\n");
}

// The bytes this process has read through the system so far.
unsigned long long bytes_read_so_far() {
    // The kernel keeps a running total for the process on the rchar line. Reading this file adds
    // to that total too, so two calls always differ by a small amount.
    const int fd = open("/proc/self/io", O_RDONLY);
    if (fd < 0) return 0;
    char text[512] = {};
    // One byte is held back so that the zeroed buffer stays terminated for sscanf.
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    unsigned long long rchar = 0;
    // A failure gives 0, not an error. Two failed calls would look like no reading at all, so a
    // test has to prove separately that the counter works.
    if (n <= 0 || std::sscanf(text, "rchar: %llu", &rchar) != 1) return 0;
    return rchar;
}

// A record's place, and a game buffer's check against main memory, are asked
// for several times a turn, inside the sleep pump too: they answer from the
// ranges the host reserved, reading nothing (the process's map of itself is
// tens of kilobytes a read).
TEST(IpcRecordPage, PlacingARecordReadsNothing) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // Both functions are called once before the measurement, so any work done only on first
        // use is not counted against the loop.
        out.values[0] = ipc_record_place(IpcRecord::WirelessWork) != nullptr;
        out.values[1] = wm7_in_main_memory(0x02100000, 0x100);
        const unsigned long long before = bytes_read_so_far();
        bool all = true;
        for (int i = 0; i < 1000; ++i) {
            all = all && ipc_record_place(IpcRecord::WirelessWork) != nullptr;
            all = all && wm7_in_main_memory(0x02100000 + static_cast<u32>(i), 0x100);
        }
        out.values[2] = all;
        // After 2000 calls the difference should hold only the counter's own read. Even one read
        // of the process's map would push it over the limit of 4096.
        out.values[4] = bytes_read_so_far() - before;
        // Starts inside main memory but ends at 0x02400100, so the whole range has to be checked
        // and not just its first address.
        out.values[5] = wm7_in_main_memory(0x023FFF00, 0x200);
        out.values[6] = wm7_in_main_memory(0x08000000, 4);
        // The counter sees one read of the process's map.
        const unsigned long long map_before = bytes_read_so_far();
        out.values[3] = memory_regions().size();
        out.values[7] = bytes_read_so_far() - map_before;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    ASSERT_GT(r.values[3], 0u);
    // Guards the check below: if the counter were unreadable and gave 0 each time, that one would
    // pass without having measured anything.
    ASSERT_GT(r.values[7], 4096u) << "the counter does not see a read of the map";
    // One read of the counter file itself.
    EXPECT_LT(r.values[4], 4096u);
    EXPECT_EQ(r.values[5], 0u);  // runs past main memory
    EXPECT_EQ(r.values[6], 0u);  // the host arena is not main memory
}

}  // namespace
