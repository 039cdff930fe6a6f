/*
 * Tests a range against the platform's memory regions; one that straddles two regions counts as
 * not held.
 */
#include "hal/memory/console_words.h"

#include "platform/fixed_memory.h"

bool console_range_held(u32 address, u32 size) {
    for (const MemRegion& region : memory_regions()) {
        if (region.begin <= address && address + std::uintptr_t(size) <= region.end) return true;
    }
    return false;
}
