#include "src/twod/sprite_definitions.h"

namespace {
constexpr u32 kLastEntry = 0xFFFF;
}  // namespace

const void* sprite_definition(const u32 (*entries)[2], u32 count, u32 index) {
    u32 start = 0;
    for (u32 i = 0; entries && i < count; ++i) {
        if ((entries[i][1] >> 16) != kLastEntry) continue;
        if (index == 0) return entries + start;
        --index;
        start = i + 1;
    }
    return nullptr;
}
