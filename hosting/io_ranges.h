// The console's fixed address ranges: the table the register layer reserves
// (qvo/io) and the overlay mount translates console addresses by.
#pragma once

#include "hosting/types.h"

// One row of the fixed-range table; the row index is the bit in the lost mask.
struct IoRange {
    u32 base;
    u32 size;
    const char* name;
    bool required;
    bool write_tracked;
};
inline constexpr int kIoRangeCount = 6;
inline constexpr IoRange kIoRanges[kIoRangeCount] = {
    {0x02000000, 0x400000, "main memory", false, false},
    {0x04000000, 0x2000, "hardware registers", true, false},
    {0x05000000, 0x800, "palette memory", true, true},
    {0x06000000, 0x900000, "video memory", true, true},
    {0x07000000, 0x800, "sprite memory", true, true},
    {0x027FF000, 0x1000, "the shared system block", true, false},
};
