// The frame foot's sleep: the game thread sleeps on the frame's queue until the
// vertical blank that ends the game frame (every divider-th one) wakes it.
#include <gtest/gtest.h>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/os_thread.h"
#include "src/framework/process_list.h"
#include "tests/support/thread_child.h"

namespace {

struct WaitOutcome {
    bool registers;
    u32 vblanks;         // vertical blanks delivered before the sleep ended
    u32 queue_after;     // the frame's queue after the wake
    u64 starved;         // wakes by the idle wait's own end, not by the handler
    u32 vblanks_second;  // the same for a second frame
};
WaitOutcome* g_out = nullptr;

// As the game's vertical-blank handler does: every divider-th vertical blank
// wakes the frame's queue while the frame-wait flag is raised.
u32 g_count = 0;
void counting_vblank() {
    ++g_out->vblanks;
    if (++g_count >= game_frame_divider() && data_0209d4f0()) {
        g_count = 0;
        OS_WakeupThread(&data_0209d500());
    }
}

TEST(FrameWait, TheVerticalBlankThatEndsTheFrameWakesTheGame) {
    for (u32 divider : {1u, 2u, 3u}) {
        static u32 d;
        d = divider;
        WaitOutcome o{};
        ChildRun run = run_in_child({}, o, [](WaitOutcome& out) {
            if (!child_registers_ready()) return;
            out.registers = true;
            g_out = &out;
            irq_table()[0] = counting_vblank;
            game_frame_divider() = d;
            g_count = 0;
            data_0209d4f0() = 1;
            halt_counters_reset();
            ProcessManager::WaitForNextFrame();
            out.queue_after = data_0209d500();
            const u32 first = out.vblanks;
            halt_counters_reset();
            ProcessManager::WaitForNextFrame();
            out.vblanks_second = out.vblanks - first;
            out.vblanks = first;
            out.starved = thread_counter_values().starved;
        });
        SCOPED_TRACE(divider);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        ASSERT_TRUE(o.registers) << "the register layer does not keep register values";
        EXPECT_EQ(o.vblanks, divider);
        EXPECT_EQ(o.vblanks_second, divider);
        EXPECT_EQ(o.queue_after, 0u) << "the game thread left the queue";
        EXPECT_EQ(o.starved, 0u) << "woken by the vertical blank, not by the end of the idle wait";
    }
}

}  // namespace
