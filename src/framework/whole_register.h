// A byte query's answer as its callers read it: the console's byte queries
// leave the byte zero-extended in the whole return register, and callers
// compiled against a wider declaration read all 32 bits. The compiler is free
// to leave the upper bits of a returned byte as they were (a set-on-condition
// writes only the low byte), so the queries pass their answer through this.
//
// Start: none. Stop: none. State: none. Any thread.
#pragma once

#include "hosting/types.h"

// `value`'s low byte in a register whose upper bits are zero: the empty
// assembly makes the compiler keep the masked word whole as the result.
inline u8 zero_extended_byte(u32 value) {
    u32 whole = value & 0xFFu;
    __asm__("" : "+r"(whole));
    return static_cast<u8>(whole);
}
