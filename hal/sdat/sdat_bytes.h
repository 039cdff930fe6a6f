// Little-endian reads and writes at any alignment, for the archive's bytes and
// for the game's copies of its blocks (an offset from the file can be odd).
#pragma once

#include <cstring>

#include "hosting/types.h"

inline u8 sdat_rd8(const void* p, u32 offset) { return static_cast<const u8*>(p)[offset]; }
inline u16 sdat_rd16(const void* p, u32 offset) {
    u16 v;
    std::memcpy(&v, static_cast<const u8*>(p) + offset, 2);
    return v;
}
inline u32 sdat_rd32(const void* p, u32 offset) {
    u32 v;
    std::memcpy(&v, static_cast<const u8*>(p) + offset, 4);
    return v;
}
inline void sdat_wr32(void* p, u32 offset, u32 value) { std::memcpy(static_cast<u8*>(p) + offset, &value, 4); }
inline bool sdat_magic(const void* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }
// Whether [offset, offset + length) lies inside `size` bytes, without overflow.
inline bool sdat_fits(u64 offset, u64 length, u64 size) { return offset <= size && length <= size - offset; }
