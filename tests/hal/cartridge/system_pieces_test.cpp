// Small system-layer pieces: the backup-state query over channel 8 against the
// modelled second processor and against scripted far sides, the wireless
// library's two words, the interrupt acknowledge and the debug console's sink
// into a synthetic debugger ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart_support.h"
#include "hal/ipc/backup_state.h"
#include "hal/ipc/boot2_ipc.h"
#include "hal/threads/boot2_thread.h"
#include "hal/memory/console_words.h"
#include "hal/threads/irq.h"
#include "hal/cartridge/sys_lib.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "src/sound/sound_entries.h"
#include "src/system/pxi.h"
#include "src/wireless/wm_library.h"

namespace {

// ---- A scripted second processor ----

enum class FarSide { Answer, Silent };
// The script's state is global because ProcessorModel holds plain function pointers. attach()
// resets the mode and the word log but not g_answer_byte, so a test that depends on the answer
// sets it itself.
FarSide g_far_side = FarSide::Answer;
u8 g_answer_byte = 0;
std::vector<PxiWord> g_words;

// Short queries (code 0x65) are answered with code 112 + the query index and
// the scripted byte, or not at all; every other word goes back flagged.
void scripted_word(PxiWord word) {
    // Logged before any decision, so g_words also holds words that are flagged or left unanswered.
    g_words.push_back(word);
    // A flagged word is one that has already been returned; sending it back again would bounce it
    // between the two sides.
    if (word & kPxiNoHandler) return;
    const u32 data = pxi_word_data(word);
    // For data 0x03006502, bits 8 to 14 give 0x65 and the low byte gives index 2. The answer code
    // is then 114 (0x72), and with the byte 0x5A the data sent back is 0x725A.
    if (pxi_word_tag(word) == 8 && ((data >> 8) & 0x7F) == 0x65) {
        if (g_far_side == FarSide::Answer) arm7_push(pxi_word(8, ((112 + (data & 0xFF)) << 8) | g_answer_byte, false));
        return;
    }
    arm7_push(word | kPxiNoHandler);
}
// ORs in bit 8 so that channel 8 counts as claimed while the other tags keep their bits, and
// routes delivered words to PXI_OnReceive, without which no answer would reach the channel's
// handler.
void scripted_power_on() {
    console_word_set(kArm7ClaimedTags, console_word(kArm7ClaimedTags) | (1u << 8));
    ipc_set_delivery(&PXI_OnReceive);
}
const ProcessorModel kScripted = {"scripted", &scripted_power_on, &scripted_word, nullptr};

// Fixture that joins the channel 8 code to a chosen second processor. SetUp attaches the scripted
// one; a test may call attach() again to swap it.
class BackupQuery : public testing::Test {
protected:
    void attach(const ProcessorModel* model) {
        console_up();
        pxi_reset_for_tests();
        ipc_reset_for_tests(model);
        // Comes after both resets, so that the channel is set up on the fresh state and against
        // the model just attached.
        pxi_ch8_init();
        g_words.clear();
        g_far_side = FarSide::Answer;
        // Both start at values the boot step would change: a clear answer turns the flag to 0, and
        // the word becomes 1234. A flag still at 1 after a failed query therefore shows that it
        // was not written.
        backup_state_flag() = 1;
        backup_state_word() = 0;
    }
    void SetUp() override { attach(&kScripted); }
    void TearDown() override {
        pxi_reset_for_tests();
        // Puts the host's own model back, so later tests do not talk to the script.
        ipc_reset_for_tests(&kHostArm7);
    }
};

TEST_F(BackupQuery, SendsOneWordForTheIndexAndTheAnswerLandsInItsRow) {
    g_answer_byte = 0x5A;
    static u8 out = 0;  // game data lies below 4 GiB
    run_low([&] { EXPECT_EQ(pxi_ch8_wait_result(2, &out), 0u); });
    ASSERT_EQ(g_words.size(), 1u);
    // The low byte is the query index, 2, and the byte above it is the code 0x65 that
    // scripted_word matches.
    EXPECT_EQ(g_words[0], pxi_word(8, 0x03006502, false));
    EXPECT_EQ(out, 0x5A);
    const PxiCh8State& state = pxi_ch8_state();
    EXPECT_EQ(state.slots[2].status, 1u);
    // The lock must be free again, or the next query would be turned away as busy.
    EXPECT_EQ(state.request_lock, 0u);
}

struct StateCase {
    const char* name;
    u8 answer;
    u32 top, bottom;
    u8 flag_after;  // the game byte after the boot step
};

// Runs the fixture once for each answer byte: top is bit 3, bottom is bit 2, and the game byte
// becomes 1 when either is set. 0xF3 sets the other six bits and must read like 0x00.
class BackupStates : public BackupQuery, public testing::WithParamInterface<StateCase> {};

TEST_P(BackupStates, BitsThreeAndTwoOfTheAnswerDecideTheGameByte) {
    const StateCase c = GetParam();
    g_answer_byte = c.answer;
    run_low([&] {
        // 9 is neither 0 nor 1, so an output the query failed to write would show.
        u32 top = 9, bottom = 9;
        EXPECT_EQ(backup_state_query(&top, &bottom), 0u);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        backup_state_read();
    });
    EXPECT_EQ(backup_state_flag(), c.flag_after);
    EXPECT_EQ(backup_state_word(), 1234u);
}

INSTANTIATE_TEST_SUITE_P(Answers, BackupStates,
                         testing::Values(StateCase{"both_clear", 0x00, 0, 0, 0},
                                         StateCase{"other_bits_only", 0xF3, 0, 0, 0},
                                         StateCase{"bit3", 0x08, 1, 0, 1},
                                         StateCase{"bit2", 0x04, 0, 1, 1},
                                         StateCase{"both", 0x0C, 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupQuery, ABusyChannelReturnsOneAndSendsNothing) {
    // Stands for a request already under way. Nothing here will complete it, so the test clears
    // the lock itself at the end.
    pxi_ch8_state().request_lock = 1;
    // An answer of 0 would clear the game byte, so the byte staying 1 proves that no answer was
    // used.
    g_answer_byte = 0;
    run_low([] {
        u32 top = 9, bottom = 9;
        EXPECT_EQ(backup_state_query(&top, &bottom), 1u);
        EXPECT_EQ(top, 9u);
        EXPECT_EQ(bottom, 9u);
        backup_state_read();
    });
    EXPECT_TRUE(g_words.empty());
    EXPECT_EQ(backup_state_flag(), 1);  // left as it was
    EXPECT_EQ(backup_state_word(), 1234u);
    pxi_ch8_state().request_lock = 0;
}

TEST_F(BackupQuery, TheHostSecondProcessorReturnsTheWordAndTheByteStays) {
    // Replaces the scripted model that SetUp attached. A word returned unhandled ends the query
    // with 2, as against 1 for a busy channel, and still releases the lock.
    attach(&kHostArm7);
    run_low([] {
        u32 top = 9, bottom = 9;
        EXPECT_EQ(backup_state_query(&top, &bottom), 2u);  // returned with the no-handler flag
        EXPECT_EQ(top, 9u);
        backup_state_read();
    });
    EXPECT_EQ(backup_state_flag(), 1);
    EXPECT_EQ(backup_state_word(), 1234u);
    EXPECT_EQ(pxi_ch8_state().request_lock, 0u);
}

TEST_F(BackupQuery, AnUnansweredQueryIsGivenUpAndForgetsTheCallersLocals) {
    // Has to follow SetUp, since attach() sets the mode back to Answer.
    g_far_side = FarSide::Silent;
    testing::internal::CaptureStderr();
    static u8 out = 0x77;
    run_low([&] { EXPECT_EQ(pxi_ch8_wait_result(0, &out), 2u); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[ipc] channel 8: query 0 got no answer from the second processor; given up\n"),
              std::string::npos)
        << err;
    // Giving up must clear the stored addresses as well as the lock. They point at variables of a
    // caller that has moved on, and a late answer would otherwise write through them; the one
    // pushed below carries 0x44, and out must keep 0x77.
    const PxiCh8State& state = pxi_ch8_state();
    EXPECT_EQ(state.request_lock, 0u);
    EXPECT_EQ(state.completion.raw, 0u);
    EXPECT_EQ(state.result.raw, 0u);
    EXPECT_EQ(state.slots[0].pointer.raw, 0u);
    // A late answer completes nothing and writes nowhere.
    arm7_push(pxi_word(8, (112u << 8) | 0x44, false));
    EXPECT_EQ(out, 0x77);
}

// The word 0x200630E has 0x63 in bits 8 to 14, not 0x65, so the script returns it flagged, and
// pxi_store_result receives 2. The request's second word carries the buffer's address in 32 bits.
TEST_F(BackupQuery, CommandFourteenIsAChannelEightRequest) {
    static u32 result = 0;
    run_low([] { EXPECT_EQ(pxi_ch8_command14(&pxi_store_result, &result), 0u); });
    ASSERT_GE(g_words.size(), 2u);
    EXPECT_EQ(g_words[0], pxi_word(8, 0x200630E, false));
    EXPECT_EQ(pxi_word_data(g_words[1]), p32_narrow(pxi_ch8_buffer()));
    EXPECT_EQ(result, 2u);  // the scripted side returned it
    // With the lock held the command is refused with 1, the same rule as for the queries.
    pxi_ch8_state().request_lock = 1;
    EXPECT_EQ(pxi_ch8_command14(&pxi_store_result, &result), 1u);
    pxi_ch8_state().request_lock = 0;
}

// The mode it passes on is the sound output the byte selects: the game's sound
// option becomes the one of that output (0 -> 1, 1 -> 2, 2 -> 0).
TEST(BackupSetting, TheSetterStoresTheByteAndPassesOnItsMode) {
    struct Case {
        u8 value;
        u32 mode;
        u32 option;
    };
    // The value 1 comes twice, the second time after other settings, so a leftover from an earlier
    // call cannot pass for a result. 0xFF is stored unchanged but selects the same mode and option
    // as 2.
    for (Case c : {Case{1, 2, 1}, Case{0, 1, 0}, Case{2, 0, 2}, Case{1, 2, 1}, Case{0xFF, 0, 2}}) {
        EXPECT_EQ(backup_setting_mode(c.value), c.mode) << int(c.value);
        backup_setting_set(c.value);
        EXPECT_EQ(backup_setting_current(), c.value);
        EXPECT_EQ(Sound::GetOutputMode(), c.option) << int(c.value);
    }
}

// ---- Wireless words ----

TEST(WirelessWords, TheStateWordDropsBitZeroAndTheWorkRecordGivesItsSecondWord) {
    // Saved to check that setting the state word leaves the interrupt-disable state as it found
    // it.
    const bool disabled_before = irq_flag_query();
    wm_state_word_set(0x80000037);
    EXPECT_EQ(wm_state_word(), 0x80000036u);
    EXPECT_EQ(irq_flag_query(), disabled_before);
    // Before the wireless library has a work area there is no record.
    EXPECT_EQ(wm_work_record(), nullptr);
    EXPECT_EQ(wm_work_word1_get(), 0u);
    // The record's second word is the work area's status-block address.
    alignas(32) static WmWork work;
    // The getter returns this pointer narrowed to 32 bits, so it has to be filled in before the
    // record is hooked up.
    work.status = &work.status_block;
    wm_library_data().work = &work;
    EXPECT_EQ(wm_work_word1_get(), p32_narrow(&work.status_block));
    // Unhooks the record, so later tests again see a library without a work area.
    wm_library_data().work = nullptr;
}

// ---- Interrupt acknowledge ----

TEST(IrqAckMask, AcknowledgesTheMaskWithImeHeldAndReturnsThePreviousRequests) {
    console_up();
    // Runs with the master enable on and off: code that merely switched it on at the end would
    // pass the first round and fail the second.
    for (u32 ime : {1u, 0u}) {
        // Drops requests left from before, so the value AckMask returns consists of just the three
        // raised next.
        irq_if_clear(0xFFFFFFFF);
        irq_if_raise(kIrqVBlank | kIrqTimer0 | kIrqPxiReceive);
        io_write(kRegIme, ime, 2);
        // The return value holds all three pending requests, including the timer that was not in
        // the mask; only the two named are cleared, so the timer stays pending.
        EXPECT_EQ(IRQ::AckMask(kIrqVBlank | kIrqPxiReceive), kIrqVBlank | kIrqTimer0 | kIrqPxiReceive);
        EXPECT_EQ(irq_if_read(), kIrqTimer0);
        EXPECT_EQ(io_read(kRegIme, 2), ime);
    }
    irq_if_clear(0xFFFFFFFF);
}

// ---- Debug console sink ----

constexpr u32 kArea = 0x02300000;  // the debugger's area in main memory
constexpr u32 kExmemcnt = 0x04000204;

// Two halfwords in the debugger's area: [0] is the write index, which the sink advances, and [1]
// the read index, which it leaves alone.
u16* ring_indexes() { return reinterpret_cast<u16*>(std::uintptr_t(kArea + SYS_DEBUG_RING_INDEXES)); }
u8* bytes_at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t(address)); }

// Fixture that points the console at a blank debugger area and a free card lock. The console type
// and area words are global, so they are saved here and put back in TearDown; each test picks its
// own type.
class DebugSink : public testing::Test {
protected:
    void SetUp() override {
        console_up();
        saved_type = console_word(SYS_CONSOLE_TYPE);
        saved_area = console_word(SYS_DEBUGGER_AREA);
        console_word_set(SYS_DEBUGGER_AREA, kArea);
        // 0xC000 bytes reach to the end of the 14-bit ring, which starts at 0x8000 and is 0x4000
        // long, so a byte that was not written reads as 0.
        std::memset(bytes_at(kArea), 0, 0xC000);
        lock()->word = lock()->owner = 0;
        // Starts with bit 7 clear, so a test can tell from that bit whether the lock was taken and
        // released.
        io_write(kExmemcnt, 0x6000, 2);
    }
    void TearDown() override {
        console_word_set(SYS_CONSOLE_TYPE, saved_type);
        console_word_set(SYS_DEBUGGER_AREA, saved_area);
        lock()->word = lock()->owner = 0;
    }
    static SysLock* lock() { return reinterpret_cast<SysLock*>(std::uintptr_t(SYS_CARD_LOCK)); }
    // The length leaves out the terminator, so "Hi!" moves the write index by 3 and puts no zero
    // byte in the ring.
    static void sink(const char* text) { debug_console_sink(text, u32(std::strlen(text))); }
    u32 saved_type = 0, saved_area = 0;
};

// One sink call: the indexes before it, the text, the write index afterwards, and the ring bytes
// to check, some of them bytes that must have stayed untouched.
struct RingCase {
    const char* name;
    u16 write, read;
    const char* text;
    u16 write_after;
    std::vector<std::pair<u32, u8>> bytes;  // ring offset, byte
};

class DebugRing : public DebugSink, public testing::WithParamInterface<RingCase> {};

TEST_P(DebugRing, WritesBytesUntilTheWriteIndexWouldMeetTheReadIndex) {
    const RingCase& c = GetParam();
    console_word_set(SYS_CONSOLE_TYPE, 0x4);  // the ring of 14-bit index in the area
    const u32 ring = kArea + 0x8000;
    // Ring offsets 2 and 3 share a halfword. The odd_start case begins at 3, so writing its 'a'
    // must keep the 0xEE beside it.
    bytes_at(ring)[2] = 0xEE;  // a neighbour in a shared halfword survives
    ring_indexes()[0] = c.write;
    ring_indexes()[1] = c.read;
    sink(c.text);
    EXPECT_EQ(ring_indexes()[0], c.write_after);
    EXPECT_EQ(ring_indexes()[1], c.read);
    for (const auto& [offset, byte] : c.bytes) EXPECT_EQ(bytes_at(ring)[offset], byte) << "offset " << offset;
}

// One slot always stays empty, since equal indexes mean an empty ring. In full_drops, with write 5
// and read 8, 'p' and 'q' go to 5 and 6; a third byte would bring the index to 8, so the rest is
// dropped and it stops at 7. In full_at_wrap the index after 0x3FFF is 0, already the read index,
// so nothing is written.
INSTANTIATE_TEST_SUITE_P(
    Rings, DebugRing,
    testing::Values(RingCase{"from_zero", 0, 0, "Hi!", 3, {{0, 'H'}, {1, 'i'}, {2, '!'}, {3, 0}}},
                    RingCase{"odd_start", 3, 0, "ab", 5, {{2, 0xEE}, {3, 'a'}, {4, 'b'}}},
                    RingCase{"wraps", 0x3FFE, 0x100, "wxyz", 2, {{0x3FFE, 'w'}, {0x3FFF, 'x'}, {0, 'y'}, {1, 'z'}}},
                    RingCase{"full_drops", 5, 8, "pqrs", 7, {{5, 'p'}, {6, 'q'}, {7, 0}, {8, 0}}},
                    RingCase{"full_at_wrap", 0x3FFF, 0, "tu", 0x3FFF, {{0x3FFF, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugSink, TakesAFreeCardLockAsOwner112AndRestoresTheMachineState) {
    console_word_set(SYS_CONSOLE_TYPE, 0x4);
    const bool disabled_before = irq_flag_query();
    sink("x");
    EXPECT_EQ(bytes_at(kArea + 0x8000)[0], 'x');
    // Both fields must be zero again, or the next user of the card would find the lock taken.
    EXPECT_EQ(lock()->word, 0u);
    EXPECT_EQ(lock()->owner, 0u);
    // EXMEMCNT comes back as the sink found it under the lock; releasing the lock
    // hands the card bus (bit 7) to the second processor.
    EXPECT_EQ(io_read(kExmemcnt, 2), 0x6080u);
    EXPECT_EQ(irq_flag_query(), disabled_before);
}

TEST_F(DebugSink, AnOwnerOfThisProcessorLetsItWriteWithoutTakingTheLock) {
    console_word_set(SYS_CONSOLE_TYPE, 0x4);
    // Here the sink writes under the lock its own side already holds and must not release it.
    // EXMEMCNT therefore stays 0x6000, without the bit 7 that a release sets.
    lock()->word = lock()->owner = 0x45;
    sink("y");
    EXPECT_EQ(bytes_at(kArea + 0x8000)[0], 'y');
    EXPECT_EQ(lock()->word, 0x45u);
    EXPECT_EQ(lock()->owner, 0x45u);
    EXPECT_EQ(io_read(kExmemcnt, 2), 0x6000u);
}

TEST_F(DebugSink, ALockHeldByTheOtherProcessorDropsTheText) {
    console_word_set(SYS_CONSOLE_TYPE, 0x4);
    // An owner number of the other side. The sink neither waits nor keeps the text for later: the
    // write index stays 0 and the lock is left alone.
    lock()->word = lock()->owner = 0x85;
    sink("z");
    EXPECT_EQ(bytes_at(kArea + 0x8000)[0], 0);
    EXPECT_EQ(ring_indexes()[0], 0);
    EXPECT_EQ(lock()->owner, 0x85u);
}

TEST_F(DebugSink, ATypeWithoutARingWritesNothing) {
    // This type selects no ring, so the sink leaves without even taking the card lock.
    console_word_set(SYS_CONSOLE_TYPE, 0x20000);
    sink("nothing");
    EXPECT_EQ(ring_indexes()[0], 0);
    EXPECT_EQ(bytes_at(kArea + 0x8000)[0], 0);
    EXPECT_EQ(lock()->word, 0u);
}

TEST_F(DebugSink, TheDebuggersOwnRingIsWrittenOnlyWhereMemoryIsHeld) {
    struct Case {
        u32 type, ring;
    };
    testing::internal::CaptureStderr();
    // Type 0x1 uses the ring at 0x08FD0000 and the types with 0x2000 the one at 0x09FD0000. The
    // last also has the 0x4 bit, which alone would choose the area's ring, yet the debugger's own
    // ring wins.
    for (Case c : {Case{0x1, 0x08FD0000}, Case{0x2001, 0x09FD0000}, Case{0x2005, 0x09FD0000}}) {
        console_word_set(SYS_CONSOLE_TYPE, c.type);
        // The indexes stay in the area even for this ring. Starting at 0x7FFF, 'a' fills the last
        // of the 0x8000 bytes, the index wraps to 0, 'b' goes there, and the index ends at 1.
        ring_indexes()[0] = 0x7FFF;
        ring_indexes()[1] = 0x10;
        sink("ab");  // not held: dropped, no fault
        EXPECT_EQ(ring_indexes()[0], 0x7FFF);
        ASSERT_TRUE(fixed_reserve(c.ring, 0x8000, MemProt::ReadWrite));
        sink("ab");
        EXPECT_EQ(ring_indexes()[0], 1);  // the 15-bit index wrapped
        EXPECT_EQ(bytes_at(c.ring)[0x7FFF], 'a');
        EXPECT_EQ(bytes_at(c.ring)[0], 'b');
        EXPECT_EQ(bytes_at(kArea + 0x8000)[0], 0);  // the area's ring is not the one
        // Released in each round because the second and third cases share an address, and the
        // third must again begin with no memory held there.
        fixed_release(c.ring, 0x8000);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[boot_hw] debug console: no debugger memory at 0x08fd0000"), std::string::npos) << err;
}

}  // namespace
