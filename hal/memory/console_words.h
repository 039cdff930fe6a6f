// Plain words of the console's fixed ranges (the shared block, main memory):
// inside those ranges a console address is the host address itself.
#pragma once

#include <cstdint>

#include "hosting/types.h"

inline volatile u32* console_word_ptr(u32 address) {
    return reinterpret_cast<volatile u32*>(static_cast<std::uintptr_t>(address));
}
inline u32 console_word(u32 address) { return *console_word_ptr(address); }
inline void console_word_set(u32 address, u32 value) { *console_word_ptr(address) = value; }

// Whether [address, address + size) is mapped in this process.
bool console_range_held(u32 address, u32 size);
