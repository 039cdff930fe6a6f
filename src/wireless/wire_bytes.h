// Little-endian reads and writes of the 16- and 32-bit fields of the wireless
// records and messages (the radio's packets keep the console's byte order,
// whatever the host's). Byte-safe: fields need not be aligned.
#pragma once

#include "hosting/types.h"

namespace wire {
inline u16 get16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 get32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline void put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
inline void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
}  // namespace wire
