// The console's integer and fixed-point types, as the game's data uses them.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

// Fixed point with 12 fraction bits (1.0 == 0x1000) and the 16-bit angle.
using fx32 = s32;
using fx16 = s16;
using angle16 = u16;

inline constexpr fx32 FX32_ONE = 0x1000;
