// Stand-ins for the register layer's DMA until it models the channels: a
// request is carried out at once as the control word asks (32- or 16-bit units,
// fixed or incrementing addresses), as a CPU copy between the same addresses
// would be (register addresses through the register layer); a request with a
// null address is told and dropped. No end interrupt is raised, and an end
// handler is never called.

#include <cstdio>
#include <cstring>

#include "qvo/io/io.h"
#include "seams/weak.h"
#include "src/twod/twod_game_services.h"

namespace {
// Register addresses are read and written through the register layer, as the
// processor's own accesses are, so the hardware they stand for sees them.
bool in_registers(u32 address) { return address >= 0x04000000 && address < 0x04002000; }
}  // namespace

WEAK void DmaRequest(u32 channel, u32 source, u32 destination, u32 control) {
    const u32 unit = (control & (1u << 26)) ? 4 : 2;
    const u32 count = control & 0x1FFFFF;
    const bool source_fixed = ((control >> 23) & 3) == 2, destination_fixed = ((control >> 21) & 3) == 2;
    const bool fill_word = source >= 0x040000E0 && source < 0x040000F0;
    if (source == 0 || destination == 0) {
        std::fprintf(stderr, "[dma] channel %u: 0x%08x -> 0x%08x (%u x %u bytes) lies outside held memory; dropped\n",
                     channel, source, destination, count, unit);
        return;
    }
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

WEAK void dma_end_handler_set(u32, u32 (*)(void*), void*) {}
