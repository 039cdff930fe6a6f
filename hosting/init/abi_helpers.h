// The runtime helpers the game's code calls in place of the console
// compiler's: matrix copy and rotation, division that gives 0 for a zero
// divisor, and the array construction and destruction of its new[] and
// delete[].
#pragma once

#include "hosting/types.h"

using ArrayElementFn = void(void* element);

// Copies a 4x3 matrix (48 bytes); overlapping ranges are copied word by word
// from the first word up.
void mtx43_copy(const void* source, void* destination);
// The 4x3 matrix of a rotation about y by the 4.12 sine and cosine: rows
// (cos, 0, -sin), (0, 1, 0), (sin, 0, cos), (0, 0, 0).
void mtx43_rot_y(void* matrix, s16 sine, s16 cosine);
// a / b truncated toward zero; 0 when b is 0 (and the one quotient that does
// not fit, INT_MIN / -1, wraps as the console's divide does).
s32 abi_div_or_zero(s32 a, s32 b);
// Constructs elements 0 .. count-1 / destroys elements count-1 .. 0 of
// `size` bytes each; nothing for a count of 0 or less, or without the array or
// the function.
void abi_construct_array(void* array, s32 count, u32 size, ArrayElementFn* constructor);
void abi_destruct_array(void* array, s32 count, u32 size, ArrayElementFn* destructor);
// count x size + header bytes from the game heap, the element size in the
// first word and the count in the second, each element constructed when a
// constructor is given; returns the first element (the address after the
// header), or null when the heap refuses or the size does not fit 32 bits.
void* array_new_counted(s32 count, u32 size, u32 header, ArrayElementFn* constructor);
