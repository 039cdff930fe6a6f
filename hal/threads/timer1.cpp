// Timer 1 between frames, for the game's alarms: the counter is moved on by the
// clocks of the frames that passed, its overflows are counted with the reload
// latched when the game last started it, and each overflow is delivered while
// the gate is open. A delivery whose handler starts the timer again (the alarm
// list re-arms it for its next alarm) ends the frame's deliveries: the new count
// runs from there.
#include "hal/threads/timer1.h"

#include <cstdint>

#include "hal/threads/irq.h"
#include "hal/threads/timer0.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

namespace {
struct Timer1State {
    u16 running;   // the start bit as the last control write left it
    u16 reload;    // latched when the start bit went on
    u32 carry;     // clocks below one prescaled tick
    u32 starts;    // times the start bit went on
};
}  // namespace

VX_IMAGE_BAND_OBJECT(Timer1State, vornax_band_timer1, 16);

namespace {

constexpr u16 kTimerStart = 0x80;
constexpr u16 kTimerIrqEnable = 0x40;

Timer1State& g_t1 = vornax_band_timer1;
u64 g_delivered = 0;
bool g_attached = false;

u16 stored16(u32 address) { return *reinterpret_cast<volatile const u16*>(std::uintptr_t{address}); }

// The write is already in the register block; the hardware loads the counter
// from the reload when the start bit goes on, so that is when it is latched.
void control_written(u32 address, u64, unsigned size) {
    if (address + size <= kRegTm1CntH || address > kRegTm1CntH + 1) return;
    const bool start = (stored16(kRegTm1CntH) & kTimerStart) != 0;
    if (start && !g_t1.running) {
        g_t1.reload = stored16(kRegTm1CntL);
        g_t1.carry = 0;
        ++g_t1.starts;
    }
    g_t1.running = start ? 1 : 0;
}

}  // namespace

bool timer1_attach() {
    if (g_attached) return true;
    g_attached = io_hook_register(kRegTm1CntL, kRegTm1CntH + 2, nullptr, &control_written);
    return g_attached;
}

void timer1_advance(u32 frames) {
    if (frames < 1 || frames > 4) frames = 2;
    const u16 control = static_cast<u16>(io_read(kRegTm1CntH, 2));
    if (!(control & kTimerStart) || !g_t1.running) return;

    static constexpr unsigned kShift[4] = {0, 6, 8, 10};
    const unsigned shift = kShift[control & 3];
    const u64 clocks = u64{frames} * kTimerClocksPerFrame + g_t1.carry;
    g_t1.carry = static_cast<u32>(clocks & ((u64{1} << shift) - 1));
    const u64 ticks = clocks >> shift;

    // Each overflow restarts the count at the reload value.
    u64 value = (io_read(kRegTm1CntL, 2) & 0xFFFF) + ticks;
    u64 overflows = 0;
    if (value >= 0x10000) {
        const u64 period = 0x10000 - u64{g_t1.reload};
        overflows = (value - 0x10000) / period + 1;
        value -= overflows * period;
    }
    io_write(kRegTm1CntL, value, 2);
    if (overflows > 0 && (control & kTimerIrqEnable)) irq_if_raise(kIrqTimer1);

    const u64 rounds = overflows > 0 ? overflows : 1;
    for (u64 i = 0; i < rounds; ++i) {
        if (!(irq_if_read() & kIrqTimer1) || !irq_gate_open(kIrqTimer1)) break;
        const u32 starts = g_t1.starts;
        irq_if_clear(kIrqTimer1);
        irq_dispatch(4);
        ++g_delivered;
        if (g_t1.starts != starts) break;
        if (i + 1 < overflows) irq_if_raise(kIrqTimer1);
    }
}

u64 timer1_delivered() { return g_delivered; }
