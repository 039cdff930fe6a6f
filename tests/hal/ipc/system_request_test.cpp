// System request 14: the reply of the modelled second processor, a refused send
// while the channel is busy, and a request nobody answers.
#include "tests/support/boot_fixture.h"

#include "hal/ipc/backup_state.h"
#include "hal/ipc/boot2_ipc.h"
#include "hal/ipc/system_request.h"
#include "src/system/pxi.h"

namespace {

void keep_word(PxiWord) {}
void no_power_on() {}
const ProcessorModel kDeaf = {"deaf", &no_power_on, &keep_word, nullptr};

TEST(SystemRequest, TheReplyComesBackAndABusyChannelRefusesTheSend) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        PXI_Init();
        pxi_ch8_init();
        out.values[0] = OS_SystemRequest14();
        out.values[1] = pxi_ch8_state().request_lock;
        pxi_ch8_state().request_lock = 1;
        out.values[2] = OS_SystemRequest14();
        pxi_ch8_state().request_lock = 0;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_NE(r.values[0], 0u);  // the model's reply word, not the unanswered 0
    EXPECT_EQ(r.values[1], 0u);  // answered: the channel is free again
    EXPECT_EQ(r.values[2], 1u);  // busy: the send's error
}

TEST(SystemRequest, AnUnansweredRequestGivesZeroAndFreesTheChannel) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        ipc_reset_for_tests(&kDeaf);
        set_reg(kRegIpcFifoCnt, kFifoEnable, 2);
        pxi_ch8_init();
        out.values[0] = OS_SystemRequest14();
        const PxiCh8State& state = pxi_ch8_state();
        out.values[1] = state.request_lock;
        out.values[2] = state.completion.raw;
        out.values[3] = state.result.raw;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);  // a late answer reaches nothing
    EXPECT_EQ(r.values[3], 0u);
}

}  // namespace
