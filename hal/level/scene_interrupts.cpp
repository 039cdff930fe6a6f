// The interrupts of a scene frame and their part of the run's report.
//
// A scene frame advances timer 0 by the game's frame divider after the game's
// tick (its overflows are delivered through the game's timer-0 entry as they
// happen), and then walks the frame's scan lines, on which an open HBlank gate
// delivers the game's HBlank handler. Timer 0 is advanced once a frame only: the
// frame's interrupt step after the tick is the scan-line walk, so a frame never
// counts the timer's clocks twice.
//
// The report says how often the HBlank handler was delivered, what it moved
// into the window registers, and the state of the HBlank gate when the run
// ended.
//
// The game's HBlank handler reads one row of its window table into WIN0H (a
// 16-bit register) per delivery, so every delivery counts as one table read of
// two bytes; the reads that changed the latched window are the deliveries after
// which either engine's window word differed.
#include <cstdio>

#include "hal/level/level_services.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/timer0.h"

void scene_timer0_step() { timer0_advance(game_frame_divider()); }

void scene_irq_step() { hblank_frame_walk(); }

void irq2_report() {
    u64 deliveries = 0, changing = 0;
    hblank_counters(&deliveries, &changing);
    std::fprintf(stderr,
                 "[scene] irq2: %llu HBlank deliver(s), %llu table read(s) into WIN0H (%llu bytes), %llu of them CHANGING the latched window\n",
                 static_cast<unsigned long long>(deliveries), static_cast<unsigned long long>(deliveries),
                 static_cast<unsigned long long>(deliveries * 2), static_cast<unsigned long long>(changing));
    // The rows of the last frame's walk, when the handler ran on a visible line:
    // on how many of the 192 lines each engine's window differed from line 0's.
    u32 lines[2][192];
    const bool rows_a = hblank_window_lines(0, lines[0]);
    const bool rows_b = hblank_window_lines(1, lines[1]);
    if (rows_a || rows_b) {
        int moved[2] = {0, 0};
        for (int e = 0; e < 2; ++e)
            for (int y = 1; y < 192; ++y) moved[e] += lines[e][y] != lines[e][0] ? 1 : 0;
        std::fprintf(stderr, "[scene] irq2 rows: the last frame's window moved on %d of 192 line(s) on engine A, %d on engine B\n",
                     moved[0], moved[1]);
    }
    const u32 gates = hblank_gate_bits();
    std::fprintf(stderr, "[scene] irq2 gates at exit: handler=%d ie=%d cpsr=%d ime=%d dispstat=%d\n", int(gates & 1),
                 int((gates >> 1) & 1), int((gates >> 2) & 1), int((gates >> 3) & 1), int((gates >> 4) & 1));
}
