// The hardware divider and square-root units, run on the register block when
// the game writes their control or operand registers.
#pragma once

#include "hosting/types.h"

// Register offsets inside the register block (0x04000000).
inline constexpr u32 kDivCnt = 0x280, kDivNumer = 0x290, kDivDenom = 0x298, kDivResult = 0x2A0, kDivRemResult = 0x2A8;
inline constexpr u32 kSqrtCnt = 0x2B0, kSqrtResult = 0x2B4, kSqrtParam = 0x2B8;

// Divides DIV_NUMER by DIV_DENOM in the mode of DIVCNT bits 0-1 and stores
// DIV_RESULT and DIVREM_RESULT. DIVCNT is left as written.
void run_divider(u8* registers);
// Stores the integer square root of SQRT_PARAM (32 or 64 bits, SQRTCNT bit 0)
// in SQRT_RESULT.
void run_sqrt(u8* registers);

// The integer square root rounded down, two bits per step over 32 steps.
u32 integer_sqrt(u64 value);
