// Single-precision routines on bit patterns. The host's SSE arithmetic is IEEE
// single precision with round-to-nearest-even, as the console's run-time is;
// the build uses neither fast-math nor fused multiply-add, and these routines
// make sure the flush-to-zero and denormals-are-zero modes are off while they
// compute, so a denormal operand or result keeps its exact value.

#include <bit>
#include <cmath>

#include "hosting/runtime/runtime.h"

namespace {

float as_float(u32 bits) { return std::bit_cast<float>(bits); }
u32 as_bits(float value) { return std::bit_cast<u32>(value); }

// MXCSR's flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr unsigned kFlushModes = 0x8040u;

unsigned mode_exact() {
    unsigned saved;
    asm volatile("stmxcsr %0" : "=m"(saved));
    unsigned exact = saved & ~kFlushModes;
    asm volatile("ldmxcsr %0" : : "m"(exact) : "memory");
    return saved;
}
void mode_restore(unsigned saved) { asm volatile("ldmxcsr %0" : : "m"(saved) : "memory"); }

// The operands and results pass through empty asm statements that sit between
// the two mode changes, so the compiler cannot move the arithmetic out.
template <class Op> u32 exact2(u32 a, u32 b, Op op) {
    const unsigned saved = mode_exact();
    float x = as_float(a), y = as_float(b);
    asm volatile("" : "+x"(x), "+x"(y));
    u32 r = op(x, y);
    asm volatile("" : "+r"(r));
    mode_restore(saved);
    return r;
}

// NaN results follow the console processor family's rules rather than the
// host's: a NaN operand comes back quieted (a signalling one before a quiet
// one, the first before the second), and an invalid operation without a NaN
// operand (infinity minus infinity) gives the positive default NaN
// 0x7FC00000, where the host's arithmetic would give the negative one. Every
// other result is the IEEE result, which the two agree on.
constexpr u32 kDefaultNaN = 0x7FC00000, kQuietBit = 0x00400000;
bool nan_bits(u32 v) { return (v & 0x7F800000) == 0x7F800000 && (v & 0x007FFFFF) != 0; }
bool signalling(u32 v) { return nan_bits(v) && (v & kQuietBit) == 0; }
u32 nan_result(u32 a, u32 b, u32 result) {
    if (!nan_bits(result)) return result;
    if (signalling(a)) return a | kQuietBit;
    if (signalling(b)) return b | kQuietBit;
    if (nan_bits(a)) return a;
    if (nan_bits(b)) return b;
    return kDefaultNaN;
}

}  // namespace

u32 float_add(u32 a, u32 b) {
    return nan_result(a, b, exact2(a, b, [](float x, float y) { return as_bits(x + y); }));
}
u32 float_sub(u32 a, u32 b) {
    return nan_result(a, b, exact2(a, b, [](float x, float y) { return as_bits(x - y); }));
}
// Ordered comparisons: false whenever either side is a NaN; -0 equals +0.
u32 float_less(u32 a, u32 b) {
    return exact2(a, b, [](float x, float y) { return x < y ? 1u : 0u; });
}
u32 float_greater(u32 a, u32 b) {
    return exact2(a, b, [](float x, float y) { return x > y ? 1u : 0u; });
}

s32 float_to_int(u32 a) {
    const float v = as_float(a);
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return 0x7FFFFFFF;
    if (v <= -2147483648.0f) return static_cast<s32>(0x80000000u);
    return static_cast<s32>(v);  // in range: truncation toward zero (a denormal gives 0 either way)
}

u32 int_to_float_bits(s32 value) { return as_bits(static_cast<float>(value)); }
