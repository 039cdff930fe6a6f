// The firmware replacement's hard faults: a command it cannot answer, a full
// reply queue, a stride nothing wrote with and every address from game data
// that lies whole neither in console main memory nor in the game's heaps end
// the process with exit code 24 and one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hal/memory/host_arena.h"
#include "tests/support/online_fixture.h"

namespace {

using ::testing::HasSubstr;

// One row of the table below. The name becomes part of the gtest test name, so it must be unique
// and hold only letters, digits and underscores. The body is a plain function pointer, so its
// lambda cannot capture anything.
struct FaultCase {
    const char* name;
    void (*body)();
    // Looked for as a substring of the child's error output, so a row may stop early where the
    // tail does not matter; a row ending in a newline also pins the end of the line.
    const char* line;
};

// Resumes one character past each match, so overlapping matches would count too; the "HARD FAULT"
// searched for here cannot overlap itself.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class HardFault : public testing::TestWithParam<FaultCase> {};

// The body runs in a child because the fault takes the whole process down. The two record values
// bracket the body: 1 then 0 means that set-up passed and the body never returned.
TEST_P(HardFault, EndsTheProcessWithCode24AndOneLine) {
    const FaultCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        online::install_fake(3);
        // Leaving early keeps values[0] at 0, so a failed wireless start shows up as that and not
        // as a missing fault.
        if (!online::game_wireless_up()) return;
        out.values[0] = 1;
        c.body();
        out.values[1] = 1;  // never reached
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u) << run.err;
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(run.exit_code, 24) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.line));
    // The substring check above would also pass with a second report in the output; the count
    // rules that out.
    EXPECT_EQ(count_of(run.err, "HARD FAULT"), 1u) << run.err;
}

// The stride goes in before the round completes and the exchange runs. 32 matches the carrier's
// slot size; another value, such as 16, draws the stride fault.
void run_a_round_with_stride(u16 stride) {
    wl_session().mp_unit->stride = stride;
    online::complete_round(3);
    u8 mine[32] = {};
    comms_exchange(mine, nullptr);
}

// The address rows cover both a start outside memory and a range that begins inside and runs over:
// 4 bytes at 0x023FFFFE end at 0x02400002, two past the end of main memory. The last row ends 48
// bytes past host_arena_high(); that address is known only at run time, so its expected text
// starts after the numbers.
INSTANTIATE_TEST_SUITE_P(
    Faults, HardFault,
    testing::Values(
        FaultCase{"payload_zero", [] { PXI_SendFifoWord(kWmTag, 0, false); },
                  "[wm7] HARD FAULT: the command word carries no buffer address -- apiid 0x00 (UNKNOWN). The host ARM7 "
                  "has no answer for it"},
        FaultCase{"unknown_apiid", [] { WM_SendCommand(0x18, 0); },
                  "[wm7] HARD FAULT: no answer for this apiid on rung W4 -- apiid 0x18 (UNKNOWN). The host ARM7 has no "
                  "answer for it, and a swallowed WM command is a ROM state machine that waits for ever. Refusing "
                  "loudly instead. Rung W4 answers apiids 01 03 04 05 06 07 08 0c 0d 0e 0f; anything else belongs to a "
                  "rung that has not been taken (0x00/0x02/0x0a/0x18/0x19/0x1d/0x1e are single-card play's, W7).\n"},
        FaultCase{"end_is_named_not_answered", [] { WM_SendCommand(kWmApiEnd, 0); },
                  "[wm7] HARD FAULT: no answer for this apiid on rung W4 -- apiid 0x02 (end          "
                  "(src/func_020621b8.c))"},
        FaultCase{"start_mp_outside_parent_or_child", [] { WM_SendCommand(kWmApiStartMp, 0); },
                  "[wm7] HARD FAULT: start mp from a state that is neither parent nor child -- apiid 0x0e (start mp     "
                  "(src/func_020625fc.c))"},
        FaultCase{"full_queue",
                  [] {
                      // No ARM7 turn is given between the sends, so replies pile up: 16 fill the
                      // queue and the 17th finds it full.
                      for (int i = 0; i < 17; ++i) WM_SendCommand(kWmApiPowerOn, 0);
                  },
                  "[wm7] HARD FAULT: the reply queue is full (16) with apiid 0x05 arriving. The ARM9 is sending faster "
                  "than it is being given turns.\n"},
        FaultCase{"wrong_stride", [] { run_a_round_with_stride(16); },
                  "[wm7] HARD FAULT: the ROM's MP stride at data_020a0f74+0x410 is 16 and the carrier moves 32 bytes a "
                  "slot, so src/func_02062734.c would walk the receive buffer with a stride nothing wrote with.\n"},
        FaultCase{"command_record_outside_main_memory", [] { PXI_SendFifoWord(kWmTag, 0x00100000, false); },
                  "[wm7] HARD FAULT: the game's command record at 0x00100000 (4 bytes) is not inside console main "
                  "memory or the game's heaps -- apiid 0x00"},
        FaultCase{"command_record_running_past_main_memory", [] { PXI_SendFifoWord(kWmTag, 0x023FFFFE, false); },
                  "[wm7] HARD FAULT: the game's command record at 0x023ffffe (4 bytes) is not inside console main "
                  "memory"},
        FaultCase{"parent_parameters_outside_main_memory",
                  [] { WM_SendCommand(kWmApiSetParentParam, 1, 0x023FFFE0u); },
                  "[wm7] HARD FAULT: the game's parent-parameter record at 0x023fffe0 (64 bytes) is not inside console "
                  "main memory or the game's heaps -- apiid 0x07 (set p param  (src/func_020620b0.c))"},
        FaultCase{"reply_pointer_outside_main_memory",
                  [] {
                      // The bad pointer must be in place before the enable command goes out and
                      // the ARM7 gets its turn; the expected line carries that command's apiid,
                      // 0x03.
                      wm_work()->reply = P32<WmReply>::from_raw(0x03000000);
                      func_02062380(nullptr);
                      arm7_turn();
                  },
                  "[wm7] HARD FAULT: the game's reply buffer at 0x03000000 (256 bytes) is not inside console main "
                  "memory or the game's heaps -- apiid 0x03 (enable       (src/func_02062380.c))"},
        FaultCase{"receive_buffer_running_past_main_memory",
                  [] {
                      wl_session().mp_unit->stride = 32;
                      // Only the first 64 of the 100 bytes fit: the range ends at 0x02400024. The
                      // stride stays at 32 so that the stride fault does not come first.
                      wl_session().receive = P32<u8>::from_raw(0x023FFFC0);
                      run_a_round_with_stride(32);
                  },
                  "[wm7] HARD FAULT: the game's receive buffer at 0x023fffc0 (100 bytes) is not inside console main "
                  "memory"},
        FaultCase{"mp_unit_outside_main_memory",
                  [] {
                      // The round is spelled out here because run_a_round_with_stride writes
                      // through mp_unit, which would touch the bad address in the test itself
                      // before the check could report it.
                      wl_session().mp_unit = P32<WmMpUnit>::from_raw(0x01000000);
                      online::complete_round(3);
                      comms_exchange(nullptr, nullptr);
                  },
                  "[wm7] HARD FAULT: the game's MP unit at 0x01000000 (1056 bytes) is not inside console main memory"},
        FaultCase{"set_mp_data_buffer_outside_main_memory",
                  [] { WM_SendCommand(kWmApiSetMpData, 7, 0x05000000u, 64u, 0u, 12u, 1u, 0u, 0u); },
                  "[wm7] HARD FAULT: the game's set-mp-data buffer at 0x05000000 (64 bytes) is not inside console main "
                  "memory or the game's heaps -- apiid 0x0f"},
        FaultCase{"set_mp_data_buffer_running_past_the_heaps",
                  [] { WM_SendCommand(kWmApiSetMpData, 7, host_arena_high() - 16, 64u, 0u, 1u, 1u, 0u, 0u); },
                  "bytes) is not inside console main memory or the game's heaps -- apiid 0x0f"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
