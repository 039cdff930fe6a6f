// Timer 1, which the alarms count on: its reload is latched when it is started,
// its overflows are delivered like timer 0's, and a handler that starts it
// again ends the frame's deliveries.
#include <gtest/gtest.h>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/timer1.h"
#include "qvo/io/io.h"
#include "tests/support/thread_child.h"

namespace {

struct Timer1Record {
    bool registers, attached;
    u32 deliveries_after_start, counter_after_start;
    u32 deliveries_after_restart, counter_after_restart;
};

u32 g_deliveries = 0;
bool g_restart_in_handler = false;

void timer1_handler() {
    ++g_deliveries;
    if (g_restart_in_handler) {
        g_restart_in_handler = false;
        io_write(kRegTm1CntH, 0, 2);
        io_write(kRegTm1CntL, 0x8000, 2);
        io_write(kRegTm1CntH, 0xC1, 2);  // start, interrupt, clock / 64
    }
}

TEST(Timer1, OverflowsAreDeliveredWithTheReloadLatchedAtTheStart) {
    Timer1Record r{};
    ChildRun run = run_in_child({}, r, [](Timer1Record& out) {
        out.registers = child_registers_ready();
        if (!out.registers) return;
        out.attached = timer1_attach();
        irq_table()[4] = &timer1_handler;
        io_write(kRegIme, 1, 4);
        io_write(kRegIe, kIrqTimer1, 4);
        irq_flag_enable();
        // Reload 0xFF00 at full clock: 560,190 ticks in one frame wrap 2,188 times.
        io_write(kRegTm1CntL, 0xFF00, 2);
        io_write(kRegTm1CntH, 0xC0, 2);
        io_write(kRegTm1CntL, 0x1234, 2);  // a later counter write changes no reload
        io_write(kRegTm1CntL, 0xFF00, 2);
        timer1_advance(1);
        out.deliveries_after_start = g_deliveries;
        out.counter_after_start = static_cast<u32>(io_read(kRegTm1CntL, 2));
        // The first delivery of the next frame starts the timer again.
        g_deliveries = 0;
        g_restart_in_handler = true;
        timer1_advance(1);
        out.deliveries_after_restart = g_deliveries;
        timer1_advance(1);  // 8,753 ticks from 0x8000 at clock / 64: no overflow
        out.counter_after_restart = static_cast<u32>(io_read(kRegTm1CntL, 2));
    });
    ASSERT_TRUE(r.registers) << "the register layer does not keep register values\n" << run.err;
    EXPECT_TRUE(r.attached);
    EXPECT_EQ(r.deliveries_after_start, 2188u);
    EXPECT_EQ(r.counter_after_start, 0xFF00u + 560190u % 256u);
    EXPECT_EQ(r.deliveries_after_restart, 1u);
    EXPECT_EQ(r.counter_after_restart, 0x8000u + 560190u / 64u);
}

}  // namespace
