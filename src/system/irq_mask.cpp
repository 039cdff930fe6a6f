/*
 * Finds the handler word for an interrupt mask and switches interrupt sources on or off in IE.
 * Both switches share one read-modify-write and hand back the IE value from before the change, so
 * a caller can tell which bits were already on.
 */
#include "src/system/irq_mask.h"

#include "hal/threads/irq.h"
#include "qvo/io/io.h"

namespace {

constexpr u32 kRegIme = 0x04000208;
constexpr u32 kRegIe = 0x04000210;

u32 change_ie(u32 mask, bool on) {
    const u64 ime = io_read(kRegIme, 2);
    io_write(kRegIme, 0, 2);
    const u32 previous = static_cast<u32>(io_read(kRegIe, 4));
    io_write(kRegIe, on ? previous | mask : previous & ~mask, 4);
    // Writes back the value read at the start, not 1, so a caller that already had IME off keeps
    // it off.
    io_write(kRegIme, ime, 2);
    return previous;
}

// The row of a DMA or timer bit, or null for a bit with a table entry.
IrqCallbackRow* row_of_bit(unsigned bit) {
    const u16* bits = irq_row_bits();
    for (unsigned row = 0; row < kIrqCallbackRows; ++row)
        if (bits[row] == bit) return row < 4 ? &data_020a60c4()[row] : &data_020a60f4()[row - 4];
    return nullptr;
}

}  // namespace

namespace IRQ {

u32 GetHandler(u32 mask) {
    for (unsigned bit = 0; bit < kIrqTableEntries; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (const IrqCallbackRow* row = row_of_bit(bit)) return row->function.raw;
        return irq_table()[bit].raw;
    }
    return 0;
}

u32 EnableMask(u32 mask) { return change_ie(mask, true); }
u32 DisableMask(u32 mask) { return change_ie(mask, false); }

}  // namespace IRQ
