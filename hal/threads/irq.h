// Emulated interrupts. The host has no interrupt hardware: it delivers the
// interrupts the game relies on itself, synchronously, through the game's own
// interrupt table, checking the gates the hardware would (IME, IE, the
// interrupt-disable flag, the source's own enable bit), setting and clearing the
// IF bit around the call, and running the handler between the enter and leave
// hooks so that a reschedule asked for inside it waits for its return.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "render/twod/twod_services.h"

inline constexpr u32 kRegDispcntA = 0x04000000;
inline constexpr u32 kRegDispstat = 0x04000004;
inline constexpr u32 kRegVcount = 0x04000006;
inline constexpr u32 kRegWindowA = 0x04000040;  // engine A's window-bounds word
inline constexpr u32 kRegWindowB = 0x04001040;  // engine B's
inline constexpr u32 kRegIme = 0x04000208;
inline constexpr u32 kRegIe = 0x04000210;
inline constexpr u32 kRegIf = 0x04000214;

inline constexpr u32 kIrqVBlank = 1u << 0;
inline constexpr u32 kIrqHBlank = 1u << 1;
inline constexpr u32 kIrqTimer0 = 1u << 3;

inline constexpr unsigned kIrqTableEntries = 22;  // IF bits 0-21
inline constexpr unsigned kIrqCallbackRows = 8;   // DMA 0-3, then timers 0-3

using IrqHandler = void();
using IrqCallback = void(void* argument);

// One row of the callback band: the function runs once per completion.
struct IrqCallbackRow {
    Fn32<IrqCallback> function;
    u32 keep_enabled;  // 0: the completion switches the source's IE bit off
    u32 argument;
};
static_assert(sizeof(IrqCallbackRow) == 12);

// The game's words (hal/threads/os_words.cpp says where they live).
Fn32<IrqHandler>* irq_table();   // 22 entries by IF bit
IrqCallbackRow* data_020a60c4(); // the four DMA rows
IrqCallbackRow* data_020a60f4(); // the four timer rows, directly after them
const u16* irq_row_bits();       // the IF bit of each of the eight rows
u32& irq_check_word();           // bits of completed sources

// The shared do-nothing routine of an entry with no handler.
void irq_handler_none();
// True when the table holds a handler for the bit (not empty, not do-nothing).
bool irq_handler_installed(unsigned bit);

// The hooks every delivery runs around a handler, and the pending check.
struct IrqHooks {
    void (*enter)();
    void (*leave)();
    bool (*pending)();
};
void irq_set_hooks(void (*enter)(), void (*leave)(), bool (*pending)());
const IrqHooks& irq_hooks();
// Calls the table's entry for `bit` between the enter and leave hooks.
void irq_dispatch(unsigned bit);

// Once per process: IME = 1 and IE bit 0 (unless VORNAX_IRQ2_NO_IME).
void irq_ime_default();

// The completion routine behind the DMA and timer entries, and its eight stubs
// (row 0-3: DMA 0-3, rows 4-7: timers 0-3).
void irq_completion(unsigned index);
void irq_completion_stub_0();
void irq_completion_stub_1();
void irq_completion_stub_2();
void irq_completion_stub_3();
void irq_completion_stub_4();
void irq_completion_stub_5();
void irq_completion_stub_6();
void irq_completion_stub_7();
// Seats the table: every entry the do-nothing routine, then the stubs at bits
// 3-6 (rows 4-7) and 8-11 (rows 0-3).
void irq_table_seat();
// The seat of process start: the first call seats the table, later ones do nothing.
void irq_table_seat_once();

// IF as the hardware keeps it: raising stores into the register block (a write
// through the register layer acknowledges instead), clearing acknowledges.
u32 irq_if_read();
void irq_if_raise(u32 bits);
void irq_if_clear(u32 bits);
// IE has the bit, the interrupt-disable flag is clear and IME bit 0 is set.
bool irq_gate_open(u32 bit);

namespace IRQ {
// With IME held at 0, writes the mask to IF (acknowledging those bits); returns
// the previous IF.
u32 AckMask(u32 mask);
}  // namespace IRQ

// The scan-line walk of one frame: VCOUNT through lines 0..262, an HBlank
// delivery on each line while its gate is open.
void hblank_frame_walk();
void hblank_counters(u64* dispatches, u64* window_changes);
void hblank_pending_counter(u64* count);
// The HBlank gate as it stands: bit 0 handler installed, 1 IE, 2 interrupts
// enabled, 3 IME, 4 DISPSTAT's HBlank interrupt.
u32 hblank_gate_bits();

// The HBlank exit report (always) and the timer-0 census (VORNAX_IRQ_CENSUS).
// Idempotent.
void irq_exit_reports_register();
void hblank_exit_report();
