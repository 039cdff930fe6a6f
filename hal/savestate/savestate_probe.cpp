// What the frame loop's scripted checks ask of a state: whether a block is
// captured, and the hash of the hardware stores.
#include <cstdlib>

#include "hal/savestate/savestate.h"
#include "hal/savestate/savestate_internal.h"
#include "qvo/io/io.h"

bool savestate_captures(const void* address, unsigned bytes) {
    const auto* p = static_cast<const u8*>(address);
    if (!p) return false;
    const auto inside = [&](const u8* base, std::size_t size) {
        return base && p >= base && bytes <= size && static_cast<std::size_t>(p - base) <= size - bytes;
    };
    const SavestateArena a = savestate_arena();
    return inside(savestate_image(), savestate_image_size()) || inside(a.base, a.size);
}

u64 savestate_hw_hash() {
    static u8* buffer = nullptr;
    const std::size_t size = io_hw_image_size();
    if (size == 0) return 0;
    if (!buffer) buffer = static_cast<u8*>(std::malloc(kIoHwImageBytes));
    if (!buffer || size > kIoHwImageBytes) return 0;
    io_hw_image_save(buffer);
    u64 hash = 0x14650FB0739D0383ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= buffer[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}
