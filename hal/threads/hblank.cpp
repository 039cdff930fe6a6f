// The scan-line walk: once per host frame VCOUNT runs through the 263 lines of
// a console frame, and on each line an open HBlank gate delivers the game's
// handler. The window-bounds word of both 2D engines is recorded per visible
// line, so that the engines can draw the windows a handler moved mid-frame.
#include <cstdio>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "host/settings/env_switch.h"
#include "qvo/io/io.h"

namespace {

constexpr unsigned kFrameLines = 263;
constexpr unsigned kVisibleLines = 192;
constexpr u32 kDispstatHBlankFlag = 1u << 1;
constexpr u32 kDispstatHBlankIrq = 1u << 4;

// The walk refills the rows and the valid flag each frame, while the three counters keep running
// for the whole process.
struct HBlankState {
    u32 lines[2][kVisibleLines];
    // True once a delivery in the latest walk came early enough to shape a visible line.
    bool valid;
    u64 dispatches;
    u64 pending_rises;
    u64 window_changes;
    u32 last_gate_bits;
    bool edge_reported;
};
HBlankState g_hblank = {};

bool sw_irq2_off() {
    static const bool on = switch_present("VORNAX_IRQ2_OFF");
    return on;
}
bool sw_irq2_trace() {
    static const bool on = switch_present("VORNAX_IRQ2_TRACE");
    return on;
}

u32 window_word(int engine) { return static_cast<u32>(io_read(engine == 0 ? kRegWindowA : kRegWindowB, 4)); }

// Bit 0 handler installed, 1 IE, 2 interrupts enabled, 3 IME, 4 DISPSTAT.
u32 gate_bits() {
    // Each bit is one condition, so 0x1F is an open gate; 0x0F, for instance, means that only
    // DISPSTAT's enable bit is missing.
    u32 bits = 0;
    if (irq_handler_installed(1)) bits |= 1u << 0;
    if (io_read(kRegIe, 4) & kIrqHBlank) bits |= 1u << 1;
    if (!irq_flag_query()) bits |= 1u << 2;
    if (io_read(kRegIme, 4) & 1) bits |= 1u << 3;
    if (io_read(kRegDispstat, 2) & kDispstatHBlankIrq) bits |= 1u << 4;
    return bits;
}

void deliver(unsigned line) {
    if (!g_hblank.edge_reported) {
        g_hblank.edge_reported = true;
        std::fprintf(stderr, "[irq2] HBlank edge live: handler %p, first delivery at VCOUNT %u\n",
                     reinterpret_cast<void*>(irq_table()[1].get()), line);
    }
    u32 before_a = window_word(0);
    u32 before_b = window_word(1);
    // The HBlank flag and the IF bit go up before the handler runs and come down after it returns,
    // so neither outlasts the line. The read-modify-write keeps DISPSTAT's other bits, among them
    // the enable bit that gate_bits tests.
    io_write(kRegDispstat, io_read(kRegDispstat, 2) | kDispstatHBlankFlag, 2);
    irq_if_raise(kIrqHBlank);
    const IrqHooks& hooks = irq_hooks();
    bool pending_before = hooks.pending && hooks.pending();
    irq_dispatch(1);
    // Counts only a change from clear to set, so a request already waiting before the call is not
    // put down to this handler.
    if (!pending_before && hooks.pending && hooks.pending()) ++g_hblank.pending_rises;
    irq_if_clear(kIrqHBlank);
    io_write(kRegDispstat, io_read(kRegDispstat, 2) & ~kDispstatHBlankFlag, 2);
    ++g_hblank.dispatches;
    if (window_word(0) != before_a || window_word(1) != before_b) ++g_hblank.window_changes;
    if (line < kVisibleLines - 1) g_hblank.valid = true;
}

}  // namespace

void hblank_frame_walk() {
    g_hblank.lines[0][0] = window_word(0);
    g_hblank.lines[1][0] = window_word(1);
    g_hblank.valid = false;
    for (unsigned line = 0; line < kFrameLines; ++line) {
        io_write(kRegVcount, line, 2);
        if (!sw_irq2_off()) {
            // Read afresh on each line, because a handler may shut the gate or change its own
            // enable bits midway through the frame.
            u32 gates = gate_bits();
            if (gates == 0x1F) {
                deliver(line);
            } else if (sw_irq2_trace() && gates != g_hblank.last_gate_bits && (gates & 1)) {
                // Remembering the bits limits the trace to one message per change instead of one
                // per line.
                g_hblank.last_gate_bits = gates;
                std::fprintf(stderr,
                             "[irq2] mask-2 handler registered but the edge is SHUT: gates handler=%d ie=%d cpsr=%d ime=%d dispstat=%d\n",
                             int(gates & 1), int((gates >> 1) & 1), int((gates >> 2) & 1), int((gates >> 3) & 1),
                             int((gates >> 4) & 1));
            }
        }
        if (line < kVisibleLines - 1) {
            g_hblank.lines[0][line + 1] = window_word(0);
            g_hblank.lines[1][line + 1] = window_word(1);
        }
    }
}

bool hblank_window_lines(int engine, u32* out_lines) {
    // A null out_lines asks only whether the latest walk has rows to use; otherwise it needs room
    // for 192 words.
    if (engine < 0 || engine > 1 || !g_hblank.valid) return false;
    if (out_lines) {
        for (unsigned i = 0; i < kVisibleLines; ++i) out_lines[i] = g_hblank.lines[engine][i];
    }
    return true;
}

void hblank_counters(u64* dispatches, u64* window_changes) {
    if (dispatches) *dispatches = g_hblank.dispatches;
    if (window_changes) *window_changes = g_hblank.window_changes;
}

u32 hblank_gate_bits() { return gate_bits(); }

void hblank_pending_counter(u64* count) {
    if (count) *count = g_hblank.pending_rises;
}

void hblank_exit_report() {
    std::fprintf(stderr,
                 "[det4] hblank: %llu dispatch(es), %llu of them saw the manager's pending flag (m0) go 0->1 during the call -- func_02057f54's own deferral, i.e. a ROM body asked ARMProcessorMode() from inside THIS handler and got 0x12 (run link100, lane DET4; VORNAX_DET3 gates the depth this counts against, same as hal/boot2_thread's own VBlank site). Dispatch count is qvo::rt_hblank_counters' own deliveries; printed unconditionally, including when both are zero.\n",
                 static_cast<unsigned long long>(g_hblank.dispatches),
                 static_cast<unsigned long long>(g_hblank.pending_rises));
}
