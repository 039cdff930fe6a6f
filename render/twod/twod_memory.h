// Reads of the console's palette, video and sprite memory at their fixed
// addresses, and of the 2D registers through the register layer.
#pragma once

#include <cstdint>
#include <cstring>

#include "hosting/types.h"
#include "qvo/io/io.h"

namespace twod {

inline const u8* mem(u32 address) { return reinterpret_cast<const u8*>(std::uintptr_t{address}); }
inline u8* mem_rw(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
inline u8 mem8(u32 address) { return *mem(address); }
inline u16 mem16(u32 address) {
    u16 v;
    std::memcpy(&v, mem(address), 2);
    return v;
}
inline u16 reg16(u32 address) { return static_cast<u16>(io_read(address, 2)); }
inline u32 reg32(u32 address) { return static_cast<u32>(io_read(address, 4)); }

// The registers, palette, video and sprite memory are all held (range rows 1-4).
inline bool memory_ready() { return io_range_held(1) && io_range_held(2) && io_range_held(3) && io_range_held(4); }

}  // namespace twod
