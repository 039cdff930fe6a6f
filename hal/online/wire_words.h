// Little-endian words of the auxiliary messages (state sync and voice).
#pragma once

#include <cstring>

#include "hosting/types.h"

inline u16 wire_get16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 wire_get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void wire_put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
inline void wire_put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
