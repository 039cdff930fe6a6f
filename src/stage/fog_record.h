// The fog record: the 40 bytes the level's 3D fog is set from. The layout is
// fixed: the 32 density bytes are copied to the fog table registers byte for
// byte, and the objects that carry a fog of their own keep records of the same
// layout.
#pragma once

#include <cstddef>

#include "hosting/types.h"

struct FogRecord {
    u8 table[32];  // density 0..127 per depth step
    u8 enabled;
    u8 shift;      // 0..15
    s16 offset;    // depth offset
    u16 colour;    // RGB555
    u8 unused[2];
};
static_assert(sizeof(FogRecord) == 40);
static_assert(offsetof(FogRecord, enabled) == 32 && offsetof(FogRecord, shift) == 33 &&
              offsetof(FogRecord, offset) == 34 && offsetof(FogRecord, colour) == 36);

// Fills a record for a fog of `colour` between the distances `near` and `far`
// (whole units): enabled, shift 6, the density table rising from near to far.
void FogRecord_Set(FogRecord* record, u16 colour, u32 near, u32 far);
