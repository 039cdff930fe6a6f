// The run-time routines: single precision on bit patterns against hand-worked
// IEEE results (signed zeros, infinities, NaN, denormals, ties), the rotation
// matrices, and the stopwatch on a tick the test moves itself.
#include <cstring>
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include "hal/boot/boot_os.h"
#include "hosting/runtime/runtime.h"

namespace {

constexpr u32 kPosZero = 0x00000000, kNegZero = 0x80000000, kOne = 0x3F800000, kTwo = 0x40000000;
constexpr u32 kThree = 0x40400000, kInf = 0x7F800000, kNegInf = 0xFF800000, kQNaN = 0x7FC00000;
// The largest finite value is one pattern below infinity; the smallest normal one is one pattern
// above the largest denormal.
constexpr u32 kMaxFloat = 0x7F7FFFFF, kMinNormal = 0x00800000, kMinDenormal = 0x00000001;

// An exponent of all ones also marks infinity, so the fraction must be non-zero as well.
bool is_nan(u32 bits) { return (bits & 0x7F800000) == 0x7F800000 && (bits & 0x007FFFFF) != 0; }

// Two rows show ties. 0x33800000 is half an ulp of 1 and rounds down to the even 1.0. 0x34400000
// is 1.5 ulp, halfway between the first and second steps above 1, and rounds up to the even
// 0x3F800002.
TEST(FloatBits, AddAndSubtract) {
    const struct {
        const char* what;
        u32 (*op)(u32, u32);
        u32 a, b, want;
    } cases[] = {
        {"1 + 2", float_add, kOne, kTwo, kThree},
        {"+0 + -0", float_add, kPosZero, kNegZero, kPosZero},
        {"-0 + -0", float_add, kNegZero, kNegZero, kNegZero},
        {"-0 - +0", float_sub, kNegZero, kPosZero, kNegZero},
        {"1 - 1", float_sub, kOne, kOne, kPosZero},
        {"inf + 1", float_add, kInf, kOne, kInf},
        {"-inf - 1", float_sub, kNegInf, kOne, kNegInf},
        {"max + max overflows", float_add, kMaxFloat, kMaxFloat, kInf},
        {"denormal + denormal", float_add, kMinDenormal, kMinDenormal, 0x00000002},
        {"min normal - min denormal", float_sub, kMinNormal, kMinDenormal, 0x007FFFFF},
        {"denormal - itself", float_sub, 0x00000005, 0x00000005, kPosZero},
        {"1 + half an ulp ties to even", float_add, kOne, 0x33800000, kOne},
        {"1 + 1.5 ulp ties to even", float_add, kOne, 0x34400000, 0x3F800002},
        {"-1 + 0.25", float_add, 0xBF800000, 0x3E800000, 0xBF400000},
    };
    // Results are compared as bits because a float comparison would take +0 and -0 for equal.
    for (const auto& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.want) << c.what;
}

TEST(FloatBits, NaNResults) {
    // Quieting sets bit 22 and keeps the rest: 0x7F800001 becomes 0x7FC00001, and 0xFFA00005
    // becomes 0xFFE00005. A signalling NaN wins over a quiet one even as the second operand.
    constexpr u32 kSNaN = 0x7F800001, kNegQNaNPayload = 0xFFC01234, kSNaNPayload = 0xFFA00005;
    const struct {
        const char* what;
        u32 (*op)(u32, u32);
        u32 a, b, want;
    } cases[] = {
        {"inf + -inf", float_add, kInf, kNegInf, 0x7FC00000},
        {"-inf + inf", float_add, kNegInf, kInf, 0x7FC00000},
        {"inf - inf", float_sub, kInf, kInf, 0x7FC00000},
        {"-inf - -inf", float_sub, kNegInf, kNegInf, 0x7FC00000},
        {"NaN + 1", float_add, kQNaN, kOne, kQNaN},
        {"1 - NaN", float_sub, kOne, kQNaN, kQNaN},
        {"a quiet payload and its sign pass", float_add, kOne, kNegQNaNPayload, kNegQNaNPayload},
        {"the first of two quiet NaNs", float_sub, kNegQNaNPayload, kQNaN, kNegQNaNPayload},
        {"a signalling NaN comes back quieted", float_add, kSNaN, kOne, 0x7FC00001},
        {"a signalling NaN before a quiet one", float_add, kQNaN, kSNaNPayload, 0xFFE00005},
        {"NaN + inf", float_add, kNegQNaNPayload, kInf, kNegQNaNPayload},
        {"-0 - NaN", float_sub, kNegZero, kQNaN, kQNaN},
        {"denormal + NaN", float_add, kMinDenormal, kNegQNaNPayload, kNegQNaNPayload},
    };
    for (const auto& c : cases) {
        const u32 got = c.op(c.a, c.b);
        EXPECT_TRUE(is_nan(got)) << c.what;
        // The exact pattern matters: x86 SSE gives 0xFFC00000 for inf - inf, while these routines
        // must give the positive 0x7FC00000.
        EXPECT_EQ(got, c.want) << c.what << std::hex << ": got " << got;
    }
}

TEST(FloatBits, DenormalsSurviveAFlushingCaller) {
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u);  // flush-to-zero and denormals-are-zero on
    // Under these modes plain SSE arithmetic would give 0 here, 0x00800000 for the difference
    // below, and find the denormal equal to zero.
    const u32 sum = float_add(kMinDenormal, kMinDenormal);
    const u32 difference = float_sub(kMinNormal, kMinDenormal);
    const u32 less = float_less(kPosZero, kMinDenormal);
    // Read before the test restores the register, so it shows what the routines left behind.
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(sum, 0x00000002u);
    EXPECT_EQ(difference, 0x007FFFFFu);
    EXPECT_EQ(less, 1u);
    EXPECT_EQ(after & 0x8040u, 0x8040u) << "the caller's modes are restored";
}

// Both answers are 0 for equal values, for the two zeros, and whenever a NaN takes part.
TEST(FloatBits, Comparisons) {
    const struct {
        u32 a, b, less, greater;
    } cases[] = {
        {kOne, kTwo, 1, 0},         {kTwo, kOne, 0, 1},         {kOne, kOne, 0, 0},
        {kNegZero, kPosZero, 0, 0}, {kPosZero, kNegZero, 0, 0}, {kNegInf, kInf, 1, 0},
        {kInf, kMaxFloat, 0, 1},    {kMinDenormal, kPosZero, 0, 1}, {0x80000001, kPosZero, 1, 0},
        {kQNaN, kOne, 0, 0},        {kOne, kQNaN, 0, 0},        {kQNaN, kQNaN, 0, 0},
        {0x7F800001, kInf, 0, 0},   {0xFFC00000, kNegInf, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(float_less(c.a, c.b), c.less) << std::hex << c.a << " < " << c.b;
        EXPECT_EQ(float_greater(c.a, c.b), c.greater) << std::hex << c.a << " > " << c.b;
    }
}

// Conversion to integer cuts toward zero (1.9 gives 1, -123.5 gives -123), holds out-of-range
// values at the nearest limit and turns NaN into 0.
TEST(FloatBits, ToAndFromInteger) {
    const struct {
        u32 bits;
        s32 want;
    } to_int[] = {
        {0x3FF33333, 1},          {0xBFF33333, -1},         {kNegZero, 0},           {kMinDenormal, 0},
        {0x4EFFFFFF, 2147483520}, {0x4F000000, 0x7FFFFFFF}, {0xCF000000, INT32_MIN}, {0xCF000001, INT32_MIN},
        {kInf, 0x7FFFFFFF},       {kNegInf, INT32_MIN},     {kQNaN, 0},              {0xFFC00001, 0},
        {0x4B000001, 8388609},    {0xC2F70000, -123},
    };
    for (const auto& c : to_int) EXPECT_EQ(float_to_int(c.bits), c.want) << std::hex << c.bits;
    // A float holds 24 significant bits, so 16777217 is a tie that rounds down to the even
    // 16777216, while 16777219 rounds up to 16777220.
    const struct {
        s32 value;
        u32 want;
    } from_int[] = {
        {0, kPosZero},          {1, kOne},  {-1, 0xBF800000}, {16777217, 0x4B800000}, {16777219, 0x4B800002},
        {INT32_MIN, 0xCF000000}, {INT32_MAX, 0x4F000000}, {-123, 0xC2F60000},
    };
    for (const auto& c : from_int) EXPECT_EQ(int_to_float_bits(c.value), c.want) << c.value;
}

TEST(Rotation, MatricesFromSineAndCosine) {
    Mtx43Fx m;
    // The filler makes any entry the routine fails to write show up, including the zeros of the
    // last row.
    std::memset(&m, 0x5A, sizeof m);
    // Here 4096 stands for 1.0, so the sine is -0.5 and the cosine about 0.866.
    mtx43_rotation_x(&m, static_cast<s16>(-2048), static_cast<s16>(3547));
    const Mtx43Fx want_x{{{4096, 0, 0}, {0, 3547, -2048}, {0, 2048, 3547}, {0, 0, 0}}};
    EXPECT_EQ(std::memcmp(&m, &want_x, sizeof m), 0);
    std::memset(&m, 0x5A, sizeof m);
    // As an s16 this sine is -32768, and its negation, 32768, does not fit that type. The expected
    // matrix needs it widened before the sign is changed.
    mtx43_rotation_z(&m, static_cast<s16>(0x8000), static_cast<s16>(4096));
    const Mtx43Fx want_z{{{4096, -32768, 0}, {32768, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
    EXPECT_EQ(std::memcmp(&m, &want_z, sizeof m), 0);
}

// The tick is (overflows << 16) | counter; with timer 0 idle the counter holds
// still, so moving the overflow count moves the clock by whole 65,536 steps.
void set_tick(u64 overflows) { tick_state().overflows = overflows; }
constexpr s64 kStep = 65536;

TEST(Stopwatch, RunsAccumulateAndAStoppedWatchStaysPut) {
    // Starts with a value and the running mark set, so that the reset has something to clear.
    Stopwatch w{123, 1, {}};
    Timer_Reset(&w);
    EXPECT_EQ(w.value, 0);
    EXPECT_EQ(w.running, 0);
    EXPECT_EQ(Timer_Stop(&w), 0) << "stopping a stopped watch";
    EXPECT_EQ(w.value, 0);

    set_tick(10);
    const s64 t10 = static_cast<s64>(OS_ReadTick64());
    EXPECT_EQ(Timer_Start(&w), t10);
    set_tick(15);
    EXPECT_EQ(Timer_ReadTicks64(&w), 5 * kStep);
    EXPECT_EQ(Timer_Stop(&w), 5 * kStep);
    set_tick(40);
    EXPECT_EQ(Timer_ReadTicks64(&w), 5 * kStep) << "stopped: time does not count";
    // A second stop returns 0 but leaves the accumulated value alone.
    EXPECT_EQ(Timer_Stop(&w), 0);
    EXPECT_EQ(w.value, 5 * kStep);

    // Start returns the current tick less the time already gathered, as if the watch had run
    // without a pause. Stopping two steps later therefore gives 5 + 2 = 7 steps.
    EXPECT_EQ(Timer_Start(&w), static_cast<s64>(OS_ReadTick64()) - 5 * kStep);
    set_tick(42);
    EXPECT_EQ(Timer_Stop(&w), 7 * kStep) << "both runs";
    EXPECT_EQ(Timer_ReadTicks64(&w), 7 * kStep);
    // The overflow count is shared state, so it is set to zero for whatever test runs next.
    set_tick(0);
}

}  // namespace
