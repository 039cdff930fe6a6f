// The DMA channels: a request carried out at once as its control word asks,
// through the register layer for register addresses, and its end interrupt.
#include "hal/threads/dma.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hal/threads/irq.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "src/system/irq_mask.h"

namespace {

constexpr u32 kDmaEnable = 0x80000000u;
constexpr u32 kDmaEndIrq = 1u << 30;

// Register addresses are read and written through the register layer, as the
// processor's own accesses are, so the hardware they stand for sees them.
bool in_registers(u32 address) { return address >= 0x04000000 && address < 0x04002000; }

// The process's mappings as last read: read again when a span is not found in
// them (mapped since) or when memory was unmapped through the platform's calls
// since, so a transfer over the console's memory costs no system call. Memory
// the platform did not reserve (the C library's heap, a library's mapping)
// may be unmapped by others without the count moving: a span there is also
// checked against the pages mapped now.
struct HeldMemory {
    std::vector<MemRegion> regions;
    u64 changes = ~u64{0};
};
HeldMemory g_held;

// Whether [begin, end) is covered by mappings that allow some access; the
// regions come in address order, as the system lists them.
bool mapped_in(const std::vector<MemRegion>& regions, u64 begin, u64 end) {
    while (begin < end) {
        auto after = std::upper_bound(regions.begin(), regions.end(), begin,
                                      [](u64 at, const MemRegion& r) { return at < r.begin; });
        if (after == regions.begin()) return false;
        const MemRegion& region = *std::prev(after);
        if (begin >= region.end || region.perms.compare(0, 3, "---") == 0) return false;
        begin = region.end;
    }
    return true;
}

bool memory_held(u64 begin, u64 end) {
    const u64 changes = memory_map_changes();
    if (g_held.changes == changes && mapped_in(g_held.regions, begin, end) &&
        (fixed_span_reserved(begin, end) || pages_mapped_now(begin, end - begin)))
        return true;
    g_held.regions = memory_regions();
    g_held.changes = changes;
    return mapped_in(g_held.regions, begin, end);
}

// The bytes a side of the transfer touches: one unit at a fixed address, else
// count units from it. The span must lie inside the 32-bit address space
// (no wrap) and be register addresses or mapped memory, all of it.
bool span_backed(u32 address, u32 unit, u32 count, bool fixed) {
    if (address == 0) return false;
    if (count == 0) return true;
    const u64 begin = address, end = begin + (fixed ? u64(unit) : u64(unit) * count);
    if (end > (u64{1} << 32)) return false;
    if (begin >= 0x04000000 && end <= 0x04002000) return true;
    return memory_held(begin, end);
}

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
    const u32 unit = (control & (1u << 26)) ? 4 : 2, count = control & 0x1FFFFF;
    const bool source_fixed = ((control >> 23) & 3) == 2, destination_fixed = ((control >> 21) & 3) == 2;
    if (!span_backed(source, unit, count, source_fixed) || !span_backed(destination, unit, count, destination_fixed)) {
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
