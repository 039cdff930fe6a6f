// Timer 0 between frames: the counter is moved on by the clocks of the frames
// that passed, its overflows are counted with the reload the game latched when
// it started the timer, and each overflow is delivered while the gate is open.
// A gate that is shut leaves IF bit 3 set for a later advance.
#include "hal/threads/timer0.h"

#include <cstdio>

#include "hal/threads/irq.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

namespace {

constexpr u16 kTimerStart = 0x80;
constexpr u16 kTimerIrqEnable = 0x40;

struct Timer0Host {
    u64 delivered;
    int band_verdict;      // 0 not yet proven, 1 sound, -1 broken
};
Timer0Host g_t0_host = {};

// The timer's running state travels with the game's, in a band of the console
// memory image (the timer-0 record is its savestate form).
struct Timer0State {
    u16 previous_control;  // TM0CNT_H at the previous advance
    u16 reload;            // latched when the timer started
    u32 carry;             // clocks below one prescaled tick
};
}  // namespace

VX_IMAGE_BAND_OBJECT(Timer0State, vornax_band_timer0, 16);

namespace {

Timer0State& g_t0 = vornax_band_timer0;

bool sw_timer0_off() {
    static const bool on = switch_present("VORNAX_TIMER0_OFF");
    return on;
}

// The timer rows of the callback band must follow the DMA rows directly: the
// tick's re-arm writes timer 0's row through that layout.
bool band_sound() {
    if (g_t0_host.band_verdict == 0) {
        auto* dma = reinterpret_cast<const char*>(data_020a60c4());
        auto* timers = reinterpret_cast<const char*>(data_020a60f4());
        g_t0_host.band_verdict = timers == dma + 0x30 ? 1 : -1;
        if (g_t0_host.band_verdict < 0) {
            std::fprintf(stderr,
                         "[timer0] the IRQ callback band came apart (data_020a60f4 != data_020a60c4 + 0x30): timer 0 stays frozen rather than run the tick's re-arm into the wrong words\n");
        }
    }
    return g_t0_host.band_verdict > 0;
}

}  // namespace

void timer0_advance(u32 frames) {
    if (sw_timer0_off()) return;
    if (!band_sound()) return;
    if (frames < 1 || frames > 4) frames = 2;
    u16 control = static_cast<u16>(io_read(kRegTm0CntH, 2));
    u16 previous = g_t0.previous_control;
    g_t0.previous_control = control;
    if (!(control & kTimerStart)) return;
    if (!(previous & kTimerStart)) {
        g_t0.reload = static_cast<u16>(io_read(kRegTm0CntL, 2));
        g_t0.carry = 0;
    }

    static constexpr unsigned kShift[4] = {0, 6, 8, 10};
    unsigned shift = kShift[control & 3];
    u64 clocks = u64{frames} * kTimerClocksPerFrame + g_t0.carry;
    g_t0.carry = static_cast<u32>(clocks & ((u64{1} << shift) - 1));
    u64 ticks = clocks >> shift;

    // Each overflow restarts the count at the reload value, that is, it takes
    // 0x10000 - reload ticks.
    u64 value = (io_read(kRegTm0CntL, 2) & 0xFFFF) + ticks;
    u64 overflows = 0;
    if (value >= 0x10000) {
        u64 period = 0x10000 - u64{g_t0.reload};
        overflows = (value - 0x10000) / period + 1;
        value -= overflows * period;
    }
    io_write(kRegTm0CntL, value, 2);
    if (overflows > 0 && (control & kTimerIrqEnable)) irq_if_raise(kIrqTimer0);

    u64 rounds = overflows > 0 ? overflows : 1;
    for (u64 i = 0; i < rounds; ++i) {
        if (!(irq_if_read() & kIrqTimer0) || !irq_gate_open(kIrqTimer0)) break;
        irq_if_clear(kIrqTimer0);
        irq_dispatch(3);
        ++g_t0_host.delivered;
        if (i + 1 < overflows) irq_if_raise(kIrqTimer0);
    }
}

void timer0_state_save() {
    Timer0Record& record = timer0_record();
    record.magic = kTimer0RecordMagic;
    record.cnt_l = static_cast<u16>(io_read(kRegTm0CntL, 2));
    record.cnt_h = static_cast<u16>(io_read(kRegTm0CntH, 2));
    record.previous_control = g_t0.previous_control;
    record.reload = g_t0.reload;
    record.if_bit3 = static_cast<u16>(irq_if_read() & kIrqTimer0);
    record.zero = 0;
    record.carry = g_t0.carry;
}

void timer0_state_restore() {
    const Timer0Record& record = timer0_record();
    if (record.magic != kTimer0RecordMagic) return;
    io_write(kRegTm0CntL, record.cnt_l, 2);
    io_write(kRegTm0CntH, record.cnt_h, 2);
    g_t0.previous_control = record.previous_control;
    g_t0.reload = record.reload;
    g_t0.carry = record.carry;
    if (record.if_bit3 & kIrqTimer0) irq_if_raise(kIrqTimer0);
    else irq_if_clear(kIrqTimer0);
}

u64 timer0_delivered() { return g_t0_host.delivered; }

void timer0_census_report() {
    if (!switch_present("VORNAX_IRQ_CENSUS")) return;
    std::fprintf(stderr, "[timer0] census: overflow irqs delivered=%llu TM0CNT_L=%04x TM0CNT_H=%04x\n",
                 static_cast<unsigned long long>(g_t0_host.delivered), unsigned(io_read(kRegTm0CntL, 2) & 0xFFFF),
                 unsigned(io_read(kRegTm0CntH, 2) & 0xFFFF));
}
