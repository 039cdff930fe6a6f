// hosting/runtime: the host versions of small routines of the console's own
// run-time that the game's code calls as C entries: single-precision arithmetic
// and comparisons on raw bit patterns, the two fixed-point rotation matrices,
// and the stopwatch records on the 64-bit tick. Calls the system layer's tick
// (hal/boot/boot_os.h) and nothing above hosting. No start or stop: the
// routines keep no state of their own; a stopwatch's state is its record,
// which lives wherever the game keeps it.
#pragma once

#include "hosting/types.h"

// ---- Single precision on bit patterns ----
// The arguments and results are IEEE single-precision bit patterns, computed
// with round-to-nearest-even and denormals kept (never flushed to zero). A
// NaN operand comes back quieted (a signalling one first, else the first of
// the two); an invalid operation on numbers gives the default NaN 0x7FC00000.

u32 float_add(u32 a, u32 b);      // a + b
u32 float_sub(u32 a, u32 b);      // a - b
u32 float_less(u32 a, u32 b);     // 1 when a < b, else 0 (0 when either is not a number)
u32 float_greater(u32 a, u32 b);  // 1 when a > b, else 0 (0 when either is not a number)
// The value truncated toward zero. Out of range saturates to the nearest s32
// bound and a NaN gives 0, as the console's conversion does.
s32 float_to_int(u32 a);
u32 int_to_float_bits(s32 value);  // the integer converted to single precision

// ---- Rotation matrices ----

// A 4x3 fixed-point matrix (12 fraction bits): rows of three words, the
// translation row last.
struct Mtx43Fx {
    s32 m[4][3];
};
static_assert(sizeof(Mtx43Fx) == 48);
// Rotation about X from a 16-bit sine and cosine: (4096,0,0) (0,c,s) (0,-s,c) (0,0,0).
void mtx43_rotation_x(Mtx43Fx* out, s16 sine, s16 cosine);
// Rotation about Z: (c,s,0) (-s,c,0) (0,0,4096) (0,0,0).
void mtx43_rotation_z(Mtx43Fx* out, s16 sine, s16 cosine);

// ---- Stopwatch ----

// While stopped, value is the elapsed ticks; while running, the tick at which
// the run would have started had it counted from zero (now - elapsed).
struct Stopwatch {
    s64 value;
    u8 running;
    u8 pad[7];
};
static_assert(sizeof(Stopwatch) == 16);
void Timer_Reset(Stopwatch* watch);
s64 Timer_Start(Stopwatch* watch);  // returns the new value
s64 Timer_Stop(Stopwatch* watch);   // the elapsed ticks; 0 (and no change) when not running
s64 Timer_ReadTicks64(const Stopwatch* watch);
