// The DMA channels: a request carried out at once as its control word asks,
// through the register layer for register addresses, and its end interrupt.
#include "hal/threads/dma.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/threads/irq.h"
#include "qvo/io/io.h"
#include "src/system/irq_mask.h"

namespace {

constexpr u32 kDmaEnable = 0x80000000u;
constexpr u32 kDmaEndIrq = 1u << 30;

// Register addresses are read and written through the register layer, as the
// processor's own accesses are, so the hardware they stand for sees them.
bool in_registers(u32 address) { return address >= 0x04000000 && address < 0x04002000; }

void transfer(u32 source, u32 destination, u32 control) {
    const u32 unit = (control & (1u << 26)) ? 4 : 2;
    const u32 count = control & 0x1FFFFF;
    const bool source_fixed = ((control >> 23) & 3) == 2, destination_fixed = ((control >> 21) & 3) == 2;
    const bool fill_word = source >= 0x040000E0 && source < 0x040000F0;
    for (u32 i = 0; i < count; ++i) {
        const u32 s = source_fixed ? source : source + i * unit;
        const u32 d = destination_fixed ? destination : destination + i * unit;
        u32 value = 0;
        if (fill_word || in_registers(s))
            value = static_cast<u32>(io_read(s, fill_word ? 4 : unit));
        else
            std::memcpy(&value, reinterpret_cast<const void*>(std::uintptr_t{s}), unit);
        if (in_registers(d))
            io_write(d, value, unit);
        else
            std::memcpy(reinterpret_cast<void*>(std::uintptr_t{d}), &value, unit);
    }
}

// The end interrupt: IF bit 8 + n, delivered at once while its gate is open.
void end_interrupt(u32 channel) {
    const u32 bit = dma_irq_bit(channel);
    irq_if_raise(bit);
    if (!(irq_if_read() & bit) || !irq_gate_open(bit)) return;
    irq_if_clear(bit);
    irq_dispatch(8 + (channel & 3));
}

}  // namespace

void DmaRequest(u32 channel, u32 source, u32 destination, u32 control) {
    channel &= 3;
    if (source == 0 || destination == 0) {
        std::fprintf(stderr, "[dma] channel %u: 0x%08x -> 0x%08x (%u x %u bytes) lies outside held memory; dropped\n",
                     channel, source, destination, control & 0x1FFFFF, (control & (1u << 26)) ? 4u : 2u);
        return;
    }
    io_write(dma_source_register(channel), source, 4);
    io_write(dma_destination_register(channel), destination, 4);
    io_write(dma_control_register(channel), control, 4);
    transfer(source, destination, control);
    io_write(dma_control_register(channel), control & ~kDmaEnable, 4);
    if (control & kDmaEndIrq) end_interrupt(channel);
}

void dma_end_handler_set(u32 channel, u32 (*callback)(void*), void* user) {
    channel &= 3;
    IrqCallbackRow& row = data_020a60c4()[channel];
    row.function = reinterpret_cast<IrqCallback*>(callback);
    row.keep_enabled = 1;
    row.argument = p32_narrow(user);
    IRQ::EnableMask(dma_irq_bit(channel));
}
