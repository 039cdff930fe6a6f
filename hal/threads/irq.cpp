// The interrupt table and its completion stubs, the delivery hooks, IF as the
// register block keeps it, the IME default and the exit reports.
#include "hal/threads/irq.h"

#include <cstdio>
#include <cstdlib>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq_game.h"
#include "hal/threads/timer0.h"
#include "host/settings/env_switch.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"

namespace {

IrqHooks g_hooks = {&irq_mode_enter, &irq_mode_leave, &thread_reschedule_pending};
bool g_reports_registered = false;

// Raising an IF bit is a plain store into the register block; until the block
// is held there is nothing to store into.
bool register_block_held() {
    static bool held = false;
    if (!held) held = range_is_mapped(0x04000000, 0x2000);
    return held;
}

template <unsigned Row> void completion_stub() { irq_completion(Row); }

}  // namespace

void irq_handler_none() {}

bool irq_handler_installed(unsigned bit) {
    if (bit >= kIrqTableEntries) return false;
    Fn32<IrqHandler> entry = irq_table()[bit];
    return entry && entry.get() != &irq_handler_none;
}

void irq_set_hooks(void (*enter)(), void (*leave)(), bool (*pending)()) {
    g_hooks.enter = enter;
    g_hooks.leave = leave;
    g_hooks.pending = pending;
}

const IrqHooks& irq_hooks() { return g_hooks; }

void irq_dispatch(unsigned bit) {
    if (g_hooks.enter) g_hooks.enter();
    if (Fn32<IrqHandler> entry = irq_table()[bit]) entry();
    if (g_hooks.leave) g_hooks.leave();
}

void irq_ime_default() {
    static bool done = false;
    if (done) return;
    done = true;
    if (switch_present("VORNAX_IRQ2_NO_IME")) {
        std::fprintf(stderr,
                     "[irq2] VORNAX_IRQ2_NO_IME=1: IME left at its host default (the pre-fix behaviour)\n");
        return;
    }
    io_write(kRegIme, 1, 4);
    io_write(kRegIe, io_read(kRegIe, 4) | kIrqVBlank, 4);
}

void irq_completion(unsigned index) {
    if (index >= kIrqCallbackRows) return;
    IrqCallbackRow& row = index < 4 ? data_020a60c4()[index] : data_020a60f4()[index - 4];
    u32 bit = 1u << irq_row_bits()[index];
    Fn32<IrqCallback> function = row.function;
    row.function = nullptr;  // each callback runs once
    if (function) function(p32_widen<void>(row.argument));
    irq_check_word() |= bit;
    if (row.keep_enabled == 0) IRQ::DisableMask(bit);
}

void irq_completion_stub_0() { completion_stub<0>(); }
void irq_completion_stub_1() { completion_stub<1>(); }
void irq_completion_stub_2() { completion_stub<2>(); }
void irq_completion_stub_3() { completion_stub<3>(); }
void irq_completion_stub_4() { completion_stub<4>(); }
void irq_completion_stub_5() { completion_stub<5>(); }
void irq_completion_stub_6() { completion_stub<6>(); }
void irq_completion_stub_7() { completion_stub<7>(); }

void irq_table_seat() {
    static IrqHandler* const stubs[kIrqCallbackRows] = {
        irq_completion_stub_0, irq_completion_stub_1, irq_completion_stub_2, irq_completion_stub_3,
        irq_completion_stub_4, irq_completion_stub_5, irq_completion_stub_6, irq_completion_stub_7,
    };
    Fn32<IrqHandler>* table = irq_table();
    for (unsigned bit = 0; bit < kIrqTableEntries; ++bit) table[bit] = &irq_handler_none;
    for (unsigned row = 0; row < kIrqCallbackRows; ++row) table[irq_row_bits()[row]] = stubs[row];
}

u32 irq_if_read() { return static_cast<u32>(io_read(kRegIf, 4)); }

void irq_if_raise(u32 bits) {
    u32 value = irq_if_read() | bits;
    if (register_block_held()) *reinterpret_cast<volatile u32*>(static_cast<std::uintptr_t>(kRegIf)) = value;
}

void irq_if_clear(u32 bits) { io_write(kRegIf, bits, 4); }

bool irq_gate_open(u32 bit) {
    return (io_read(kRegIe, 4) & bit) != 0 && !irq_flag_query() && (io_read(kRegIme, 4) & 1) != 0;
}

void irq_exit_reports_register() {
    if (g_reports_registered) return;
    g_reports_registered = true;
    std::atexit(hblank_exit_report);
    std::atexit(timer0_census_report);
}

void irq_table_seat_once() {
    static bool seated = false;
    if (seated) return;
    seated = true;
    irq_table_seat();
}

// Process start: the table is seated and the exit reports registered. The
// hooks above are in place from the start.
// In the program the host's ordered static initialisers (hosting/init) have
// done this already, in their place; this object keeps every other program
// that links this unit the same.
namespace {
struct IrqStaticInit {
    IrqStaticInit() {
        irq_table_seat_once();
        irq_exit_reports_register();
    }
} g_irq_static_init;
}  // namespace

namespace IRQ {
u32 AckMask(u32 mask) {
    const u64 ime = io_read(kRegIme, 2);
    io_write(kRegIme, 0, 2);
    const u32 previous = irq_if_read();
    io_write(kRegIf, mask, 4);
    io_write(kRegIme, ime, 2);
    return previous;
}
}  // namespace IRQ
