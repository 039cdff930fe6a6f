// Two C entries kept beside the framework tables: plain functions that the
// game's C code calls with the object first. No state of their own.
#pragma once

#include "hosting/seats/seat_services.h"
#include "hosting/types.h"

// Bit 0x20 of the first word of the polygon information the checker holds
// (0 when it holds none).
u32 CLPS_GetFlag20(const void* checker);
// Stores the address of entry n of the level's path table (6-byte records)
// into the one-word path reference and returns the reference.
u32* PathRef_FromIndex(u32* ref, u32 n);
