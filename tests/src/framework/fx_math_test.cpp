// Fixed-point maths: tables of inputs with the console's results for each
// operation family, the divide and root results checked against the register
// model of the units, and properties of the vector and matrix operations
// against an exact wide-integer reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "qvo/io/math_units.h"
#include "src/framework/fx_math.h"
#include "src/save/save_data_services.h"

namespace {

// ---- The exact reference: 128-bit sums, floor and half-up conversions ----

using s128 = __int128;
// C++ division drops the fraction toward zero, while an arithmetic right shift goes toward minus
// infinity. The quotient is lowered by one when there is a remainder and the signs differ: -1 /
// 4096 gives 0 with remainder -1, and becomes -1.
s128 floor_div(s128 v, s128 d) {
    s128 q = v / d;
    if ((v % d != 0) && ((v < 0) != (d < 0))) --q;
    return q;
}
// The cast keeps the low 32 bits of the quotient, so a sum too wide for the result is compared by
// bits 12..43.
s32 ref_trunc(s128 v) { return static_cast<s32>(floor_div(v, 4096)); }
// Adding half of 4096 before the floor rounds to the nearest, with halves going up: 2048 gives 1,
// -2048 gives 0 and -2049 gives -1.
s32 ref_round(s128 v) { return static_cast<s32>(floor_div(v + 2048, 4096)); }

// A seeded generator, so a failing round comes back on the next run. The upper 31 bits of the
// state are reduced modulo 2 * bound + 1 and shifted down by bound, which gives values from -bound
// to bound with both ends possible.
struct Lcg {
    u64 s;
    s32 next(s32 bound) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<s32>((s >> 33) % (2 * u64(bound) + 1)) - bound;
    }
};

// ---- The register model of the units ----

struct Registers {
    // Values go in and out through memcpy, so one byte block can hold fields of several widths
    // without alignment or aliasing trouble.
    u8 block[0x300] = {};
    template <class T> void put(u32 at, T v) { std::memcpy(block + at, &v, sizeof v); }
    template <class T> T get(u32 at) const {
        T v;
        std::memcpy(&v, block + at, sizeof v);
        return v;
    }
};
// The mode and both operands must be in the block before run_divider works on it. The tests use
// mode 1 for a numerator moved up by 32 bits and mode 0 for two plain 32-bit values, which arrive
// here sign-extended.
s64 model_divide(u32 mode, s64 numer, s64 denom, bool remainder = false) {
    Registers r;
    r.put<u32>(kDivCnt, mode);
    r.put<s64>(kDivNumer, numer);
    r.put<s64>(kDivDenom, denom);
    run_divider(r.block);
    return r.get<s64>(remainder ? kDivRemResult : kDivResult);
}

TEST(FxDivide, MatchesTheDivideUnitModelIncludingZeroAndMinusOne) {
    const s32 values[] = {0, 1, -1, 2, 3, -3, 7, 4096, -4096, 0x7FFFFFFF, static_cast<s32>(0x80000000), 12345678};
    for (s32 a : values)
        for (s32 b : values) {
            // The numerator is a * 2^32, so the quotient carries 32 fraction bits. Even the
            // smallest a fits, giving -2^63, and the multiplication avoids shifting a negative
            // number left.
            const s64 q = model_divide(1, s64{a} * (s64{1} << 32), b);
            EXPECT_EQ(FxDiv64(a, b), q) << a << "/" << b;
            // Going from 32 fraction bits to 12 drops 20, and 0x80000 is half of the last bit
            // kept. For 2 / 3 the quotient is 2863311530, about 2730.67 * 2^20, which rounds to
            // 2731.
            EXPECT_EQ(FxDiv(a, b), static_cast<s32>(static_cast<u32>(static_cast<u64>((q + 0x80000) >> 20)))) << a << "/" << b;
            EXPECT_EQ(Div32(a, b), static_cast<s32>(model_divide(0, a, b))) << a << "/" << b;
            EXPECT_EQ(Mod32(a, b), static_cast<s32>(model_divide(0, a, b, true))) << a << "%" << b;
        }
}

TEST(FxDivide, EdgeValues) {
    struct Case {
        const char* what;
        s64 got, want;
    };
    // A zero denominator gives 1 with the sign opposite to the numerator's, as Div32 shows. In
    // FxDiv that 1 is the last of 32 fraction bits and rounds away to 0. DivOrSelf gives its
    // numerator back instead. DivModU32 packs the quotient in the low word and the remainder in
    // the high one, so 17 / 5 is 3 with 2 above it. The smallest value over -1 does not fit and
    // stays as it is.
    const Case cases[] = {
        {"FxDiv(1,3)", FxDiv(1, 3), 1365},
        {"FxDiv(2,3)", FxDiv(2, 3), 2731},
        {"FxDiv(4096,2)", FxDiv(4096, 2), 2048 * 4096},
        {"FxDiv(-1,3)", FxDiv(-1, 3), -1365},
        {"FxDiv(5,0)", FxDiv(5, 0), 0},
        {"FxDiv(-5,0)", FxDiv(-5, 0), 0},
        {"Reciprocal(4096)", Fix12::Reciprocal(4096), 4096},
        {"Reciprocal(3*4096)", Fix12::Reciprocal(3 * 4096), 1365},
        {"Reciprocal(0)", Fix12::Reciprocal(0), 0},
        {"Div32(7,-2)", Div32(7, -2), -3},
        {"Mod32(-7,2)", Mod32(-7, 2), -1},
        {"Div32(min,-1)", Div32(INT32_MIN, -1), INT32_MIN},
        {"Div32(5,0)", Div32(5, 0), -1},
        {"Div32(-5,0)", Div32(-5, 0), 1},
        {"Mod32(5,0)", Mod32(5, 0), 5},
        {"DivModU32(17,5)", static_cast<s64>(DivModU32(17, 5)), static_cast<s64>(3 | (u64{2} << 32))},
        {"DivModU32(17,0)", static_cast<s64>(DivModU32(17, 0)), 0},
        {"DivOrSelf(9,0)", DivOrSelf(9, 0), 9},
        {"DivOrSelf(-9,2)", DivOrSelf(-9, 2), -4},
        {"DivOrSelf(min,-1)", DivOrSelf(INT32_MIN, -1), INT32_MIN},
        {"ShiftRightSafe(0x80000000,31)", ShiftRightSafe(0x80000000u, 31), 1},
        {"ShiftRightSafe(5,32)", ShiftRightSafe(5, 32), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(FxSqrt, EdgeValuesAndTheUnitModel) {
    struct Case {
        const char* what;
        s64 got, want;
    };
    const Vec3 x{4096, 0, 0};
    const Vec3 two{1, 1, 0};
    const Vec3 three{1, 1, 1};
    const Vec3s s{3000, 4000, 0};
    // Roots round to the nearest: sqrt(2) = 1.41 gives 1 and sqrt(3) = 1.73 gives 2, while sqrt(6)
    // = 2.45 gives 2 and sqrt(7) = 2.65 gives 3. HwSqrt takes and gives values with 12 fraction
    // bits, so 4 * 4096 gives 2 * 4096, and a negative input gives 0.
    const Case cases[] = {
        {"Len(4096,0,0)", Vec3::Len(&x), 4096},
        {"Len of squared length 2", Vec3::Len(&two), 1},
        {"Len of squared length 3", Vec3::Len(&three), 2},
        {"HwSqrt(4096)", HwSqrt(4096), 4096},
        {"HwSqrt(4*4096)", HwSqrt(4 * 4096), 8192},
        {"HwSqrt(2*4096)", HwSqrt(2 * 4096), 5793},  // sqrt(2) = 1.41421 -> 5792.6
        {"HwSqrt(0)", HwSqrt(0), 0},
        {"HwSqrt(-1)", HwSqrt(-1), 0},
        {"Sqrt64(0)", Sqrt64(0), 0},
        {"Sqrt64(2)", Sqrt64(2), 1},
        {"Sqrt64(6)", Sqrt64(6), 2},
        {"Sqrt64(7)", Sqrt64(7), 3},
        {"LenShort(3000,4000,0)", Vec3::LenShort(&s), 5000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    Lcg r{7};
    for (int i = 0; i < 2000; ++i) {
        // Two draws are joined to reach values of up to 61 bits. A negative draw turns into a
        // large unsigned one, so the upper half of each word is exercised too.
        const u64 v = (static_cast<u64>(static_cast<u32>(r.next(0x3FFFFFFF))) << 29) ^ static_cast<u32>(r.next(1 << 30));
        // The unit's model and the integer root must agree bit for bit, whereas Sqrt64 is held to
        // half a unit from the true root, which is what rounding to the nearest allows.
        ASSERT_EQ(sqrt_unit(v), integer_sqrt(v)) << v;
        const long double root = std::sqrt(static_cast<long double>(v));
        EXPECT_LE(std::fabs(static_cast<long double>(Sqrt64(v)) - root), 0.5L) << v;
    }
}

TEST(FxAngles, ArctangentAndDifferences) {
    struct Case {
        const char* what;
        s32 got, want;
    };
    const Vec3 o{0, 0, 0}, px{4096, 0, 0}, pz{0, 0, 4096}, up{0, 4096, 0};
    // A full turn is 0x10000, so an expected angle from 0x8000 up is written through s16 and
    // compares as negative. Horizontal angles start at +z and grow toward +x. At exactly half a
    // turn the two difference functions part: AngleDiffAbs gives 32768, AngleDiff_Abs stops at
    // 0x7FFF. The pair 0x10 and 0xFFF0 is measured across 0, which makes 0x20.
    const Case cases[] = {
        {"atan2(0,0)", cstd::atan2(0, 0), 0},
        {"atan2(0,-1)", cstd::atan2(0, -1), static_cast<s16>(0x8000)},
        {"atan2(-5,0)", cstd::atan2(-5, 0), static_cast<s16>(0xC000)},
        {"atan2(5,0)", cstd::atan2(5, 0), 0x4000},
        {"atan2(1,1)", cstd::atan2(1, 1), 0x2000},
        {"atan2(1,-1)", cstd::atan2(1, -1), 0x6000},
        {"atan2(-1,-1)", cstd::atan2(-1, -1), static_cast<s16>(0xA000)},
        {"atan2(-1,1)", cstd::atan2(-1, 1), static_cast<s16>(0xE000)},
        {"atan2(4096,1024*4096)", cstd::atan2(4096, 1024 * 4096), 10},  // AtanTable[1]
        {"coarse(3,3)", Atan2Coarse(3, 3), 0x2000},
        {"coarse(-3,-3)", Atan2Coarse(-3, -3), static_cast<s16>(0xA000)},
        {"coarse(-3,3)", Atan2Coarse(-3, 3), static_cast<s16>(0xE000)},
        {"coarse(0,-2)", Atan2Coarse(0, -2), static_cast<s16>(0x8000)},
        {"HorzAngle to +x", Vec3_HorzAngle(&o, &px), 0x4000},
        {"HorzAngle to +z", Vec3_HorzAngle(&o, &pz), 0},
        {"VertAngle from above", Vec3_VertAngle(&up, &o), 0x4000},
        {"AngleDiffAbs(0x8000,0)", AngleDiffAbs(0x8000, 0), 32768},
        {"AngleDiff_Abs(0,0x8000)", AngleDiff_Abs(0, 0x8000), 0x7FFF},
        {"AngleDiff_Abs(0x10,0xFFF0)", AngleDiff_Abs(0x10, 0xFFF0), 0x20},
        {"AngleDistance", AngleDistance(nullptr, 0x1000, 0x3000), 0x2000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(AtanTable()[0], 0);
    // The tables run over ratios from 0 to 1 in 1024 and 128 steps. A ratio of exactly 1 reads the
    // entry after the last step, so that entry has to exist and hold 45 degrees, 0x2000.
    EXPECT_EQ(AtanTable()[1024], 0x2000);
    EXPECT_EQ(AtanTableCoarse()[128], 0x2000);
    EXPECT_EQ(sin_of(0x4000), 4096);
    EXPECT_EQ(cos_of(0x4000), 0);
    EXPECT_EQ(sin_of(0x400F), sin_of(0x4000));  // no interpolation
    // The one value whose negation overflows still reads inside the table.
    EXPECT_EQ(cstd::atan2(INT32_MIN, 1), 0);
    EXPECT_EQ(cstd::atan2(1, INT32_MIN), 0x4000);
}

TEST(FxScalars, CountersColoursAndRandom) {
    u16 s = 2;
    u8 b = 0;
    // The counters return the value after the step, and one that is already 0 stays there instead
    // of wrapping.
    EXPECT_EQ(DecIfAbove0_Short(&s), 1);
    EXPECT_EQ(DecIfAbove0_Byte(&b), 0);
    // Each 5-bit channel is blended by itself: 31 * 2048 >> 12 = 15, and 15 in all three channels
    // makes 0x3DEF. The top bit does not survive, so 0xFFFF comes out as 0x7FFF, and a factor
    // below 0 gives the first colour.
    EXPECT_EQ(ColorLerp555(2048, 0x0000, 0x7FFF), 0x3DEF);
    EXPECT_EQ(ColorLerp555(4096, 0x1234, 0xFFFF), 0x7FFF);
    EXPECT_EQ(ColorLerp555(-3, 0x8001, 0x7FFF), 0x0001);
    EXPECT_EQ(func_ov007_020c3be0(2048, 0x0000, 0x7FFF), 0x3DEF);
    EXPECT_EQ(ColorBlend555(nullptr, 0x1234, 0x4321, 4096), 0x4321);
    EXPECT_EQ(ColorBlend555(nullptr, 0x1234, 0x4321, 0), 0x1234);
    // Half of red 31 and red 0: 31 * 2048 = 63488, >> 12 = 15.
    EXPECT_EQ(ColorBlend555(nullptr, 0x001F, 0x0000, 2048), 15);
    // A blue sum's low bits carry into green and red once ORed and shifted.
    EXPECT_EQ(ColorBlend555(nullptr, 0x7C00, 0x0000, 1), ((0x7C00u * 4095) >> 12) & 0xFFFF);
    u32 state = 0;
    EXPECT_EQ(RandomStep(&state), 1013904223u);
    EXPECT_EQ(state, 1013904223u);
    scene_random_state() = 0;
    // The number handed out is not the new state: the call gives 0 while the state moves on to
    // 12345, so the two are checked separately.
    EXPECT_EQ(SceneRandom(), 0u);
    EXPECT_EQ(scene_random_state(), 12345u);
}

TEST(FxAngles, PlayerRecordAngleIsTheWordAtByte34) {
    for (int n = 0; n < kPlayerRecords; ++n) {
        u8* record = game_player_record(n);
        // The filler makes a read from a wrong offset stand out. The angle is stored low byte
        // first, so n at byte 34 and 0x80 at byte 35 read as 0x8000 + n.
        std::memset(record, 0xEE, kPlayerRecordBytes);
        record[34] = static_cast<u8>(n);
        record[35] = 0x80;
    }
    EXPECT_EQ(GetPlayerRecordAngle(0), 0x8000);
    EXPECT_EQ(GetPlayerRecordAngle(3), 0x8003);
    EXPECT_EQ(GetPlayerRecordAngle(kPlayerRecords - 1), 0x8000 + kPlayerRecords - 1);
    EXPECT_EQ(GetPlayerRecordAngle(-1), 0) << "no record before the first";
    EXPECT_EQ(GetPlayerRecordAngle(kPlayerRecords), 0) << "no record past the last";
    // The records are storage shared with other code in the process, so they are zeroed again once
    // the test is done.
    for (int n = 0; n < kPlayerRecords; ++n) std::memset(game_player_record(n), 0, kPlayerRecordBytes);
}

TEST(FxApproach, Steppers) {
    s32 p = 10;
    // The steppers return 1 once the value is on the target and 0 while it is still under way. A
    // step of 0 therefore answers whether it is already there.
    EXPECT_EQ(ApproachLinear(&p, 20, 0), 0u);
    EXPECT_EQ(p, 10);
    EXPECT_EQ(ApproachLinear(&p, 20, -3), 0u);  // the sign goes toward the target
    EXPECT_EQ(p, 13);
    EXPECT_EQ(ApproachLinear(&p, 20, 100), 1u);
    EXPECT_EQ(p, 20);
    EXPECT_EQ(ApproachLinear(&p, 20, 0), 1u);
    s16 q = -5;
    EXPECT_EQ(ApproachLinearShort(&q, -9, 2), 0u);
    EXPECT_EQ(q, -7);
    u16 a = 0xF000;
    EXPECT_EQ(StepAngleToward(&a, 0x1000, 0x800), 0u);
    EXPECT_EQ(a, 0xF800);  // forward through 0, the short way
    EXPECT_EQ(StepAngleToward(&a, 0x1000, 0x800), 0u);
    EXPECT_EQ(a, 0x0000);
    EXPECT_EQ(StepAngleToward(&a, 0x1000, 0x2000), 1u);
    EXPECT_EQ(a, 0x1000);
    a = 0;
    // The arguments after the target are a divisor, the largest step and the smallest, and the
    // result is the distance still to go: 0x100 - 0x10 = 0xF0.
    EXPECT_EQ(ApproachAngle(&a, 0x100, 0, 0x40, 0x10), 0xF0);  // divisor 0: the minimum step
    EXPECT_EQ(a, 0x10);
    a = 0;
    // A quarter of 0x1000 is 0x400, which is cut to the largest step, 0x200, and leaves 0xE00.
    EXPECT_EQ(ApproachAngle(&a, 0x1000, 4, 0x200, 0x10), 0xE00);
    EXPECT_EQ(a, 0x200);
    a = 0x0FF8;
    // Only 8 is left and a quarter of it is below the smallest step. Moving by 0x10 would
    // overshoot, so the angle lands on the target.
    EXPECT_EQ(ApproachAngle(&a, 0x1000, 4, 0x200, 0x10), 0);
    EXPECT_EQ(a, 0x1000);
    a = 0;
    // The way is -0x1000, half of it is -0x800, and the limit makes it -0x400. This function
    // returns the new angle, 0xFC00, not what remains.
    EXPECT_EQ(ApproachAngleClamped(&a, 0xF000, 2, 0x400), 0xFC00);
    fx32 v = 0;
    // The factor 0x800 is one half with 12 fraction bits: half of 0x10000 is 0x8000, cut to
    // 0x2000. From 0xFF80 half the way is 0x40, less than the smallest step of 0x100, so the value
    // lands on the target and 0 remains.
    EXPECT_EQ(ApproachValueSmooth(&v, 0x10000, 0x800, 0x2000, 0x100), 0xE000);
    EXPECT_EQ(v, 0x2000);
    v = 0xFF80;
    EXPECT_EQ(ApproachValueSmooth(&v, 0x10000, 0x800, 0x2000, 0x100), 0);
    EXPECT_EQ(v, 0x10000);
    s32 w = 0;
    SmoothApproachClamped(&w, 1000, 2048, 300);
    EXPECT_EQ(w, 300);
    Vec3 pos{0, 0, 0};
    const Vec3 target{4096 * 10, 0, 0};
    EXPECT_EQ(Vec3_ApproachLinear(&pos, &target, 4096), 0u);
    EXPECT_EQ(pos.x, 4100);  // the step is d * FxDiv(4096, 40960) = d * 410 / 4096, rounded
    EXPECT_EQ(Vec3_ApproachLinear(&pos, &target, 4096 * 20), 1u);
    EXPECT_EQ(pos.x, target.x);
    Vec3 xz{0, 777, 0};
    const Vec3 t2{3 * 4096, 0, 4 * 4096};
    // The target is 5 * 4096 away in the plane, inside the step of 10 * 4096, so it is reached in
    // one go; the height takes no part and keeps its 777.
    EXPECT_EQ(ApproachPointXZ(&xz, &t2, 4096 * 10), 1u);
    EXPECT_EQ(xz.y, 777);
    EXPECT_EQ(xz.z, t2.z);
    Vec3 sm{0x100000, 0, 0};
    const Vec3 zero{0, 0, 0};
    // The count turns a stepper that never arrives into a failed check instead of an endless loop.
    // Arriving means exact equality, so the shrinking steps must not stall just short of zero.
    int steps = 0;
    while (!Vec3_SmoothApproach(&sm, &zero) && steps < 100) ++steps;
    EXPECT_LT(steps, 100);
    EXPECT_TRUE(Vec3_Equal(&sm, &zero));
}

// ---- Properties against the exact reference ----

Matrix4x3 random_matrix(Lcg& r, s32 bound) {
    Matrix4x3 m;
    for (auto& row : m.m)
        for (auto& e : row) e = r.next(bound);
    return m;
}

TEST(FxProperties, VectorOperationsMatchTheWideReference) {
    Lcg r{1};
    for (int i = 0; i < 5000; ++i) {
        // Braces fix the order of the draws from left to right, which keeps the sequence the same
        // on every compiler. Function arguments would not promise that.
        const Vec3 a{r.next(1 << 24), r.next(1 << 24), r.next(1 << 24)};
        const Vec3 b{r.next(1 << 24), r.next(1 << 24), r.next(1 << 24)};
        const fx32 s = r.next(1 << 16);
        Vec3 out;
        Vec3::ScaleOut(&out, &a, s);
        // Scaling rounds to the nearest, while MulAdd drops the fraction of the product before
        // adding b; the two references are not interchangeable.
        ASSERT_EQ(out.y, ref_round(s128{a.y} * s));
        Vec3::MulAdd(s, &a, &b, &out);
        ASSERT_EQ(out.z, ref_trunc(s128{a.z} * s) + b.z);
        ASSERT_EQ(Vec3_Dot(&a, &b), ref_round(s128{a.x} * b.x + s128{a.y} * b.y + s128{a.z} * b.z));
        Vec3::Cross(&a, &b, &out);
        ASSERT_EQ(out.x, ref_round(s128{a.y} * b.z - s128{a.z} * b.y));
        ASSERT_EQ(out.y, ref_round(s128{a.z} * b.x - s128{a.x} * b.z));
        // The result overwrites the first operand, so the function has to read all the components
        // it needs before it stores the first one.
        Vec3 alias = a;
        Vec3_CrossInto(&alias, &alias, &b);
        ASSERT_TRUE(Vec3_Equal(&alias, &out));
        // The squared distance is a 64-bit result and can pass 32 bits with these ranges, so the
        // reference uses floor_div directly instead of ref_trunc, which would cut it.
        ASSERT_EQ(Vec3::DistSq(&a, &b),
                  static_cast<s64>(floor_div(s128{a.x - b.x} * (a.x - b.x) + s128{a.y - b.y} * (a.y - b.y) +
                                                 s128{a.z - b.z} * (a.z - b.z),
                                             4096)));
        const long double len = std::sqrt(static_cast<long double>(s128{a.x} * a.x + s128{a.y} * a.y + s128{a.z} * a.z));
        ASSERT_LE(std::fabs(Vec3::Len(&a) - len), 0.5L);
    }
}

TEST(FxProperties, NormalizeGivesUnitLength) {
    Lcg r{3};
    for (int i = 0; i < 3000; ++i) {
        Vec3 v{r.next(1 << 20), r.next(1 << 20), r.next(1 << 20)};
        // A zero vector has no direction to compare, and the reference below would divide by its
        // length.
        if (v.x == 0 && v.y == 0 && v.z == 0) continue;
        Vec3 n;
        Vec3::Normalize(&v, &n);
        const long double l = std::sqrt(static_cast<long double>(n.x) * n.x + static_cast<long double>(n.y) * n.y +
                                        static_cast<long double>(n.z) * n.z);
        ASSERT_NEAR(static_cast<double>(l), 4096.0, 2.0) << v.x << " " << v.y << " " << v.z;
        const long double vl = std::sqrt(static_cast<long double>(s128{v.x} * v.x + s128{v.y} * v.y + s128{v.z} * v.z));
        ASSERT_NEAR(static_cast<double>(n.x), static_cast<double>(v.x / vl * 4096), 1.5);
    }
    Vec3 zero{0, 0, 0};
    // A zero result reports that there was nothing to normalise. In the array, (4096, 4096, 0)
    // becomes 4096 / sqrt(2) = 2896 in each of its first two components.
    EXPECT_EQ(Vec3_NormalizeIfNonZero(&zero), 0u);
    Vec3s arr[2] = {{4096, 4096, 0}, {0, 5000, 0}};
    Vec3s::NormalizeArray(arr, 2, true);
    EXPECT_NEAR(arr[0].x, 2896, 1);
    EXPECT_EQ(arr[1].y, 4095);  // 4096 clamped
}

TEST(FxProperties, MatrixOperationsMatchTheWideReference) {
    Lcg r{2};
    for (int i = 0; i < 2000; ++i) {
        const Matrix4x3 a = random_matrix(r, 1 << 14), b = random_matrix(r, 1 << 14);
        Matrix4x3 out;
        Mtx43::Multiply(&a, &b, &out);
        for (int row = 0; row < 4; ++row)
            for (int j = 0; j < 3; ++j) {
                s128 sum = 0;
                for (int k = 0; k < 3; ++k) sum += s128{a.m[row][k]} * b.m[k][j];
                // Vectors are rows, so the last row is the translation: a's goes through b's
                // rotation and then b's own is added. The three products are summed first and lose
                // their fraction once; truncating each of them would give other low bits.
                ASSERT_EQ(out.m[row][j], ref_trunc(sum) + (row == 3 ? b.m[3][j] : 0));
            }
        // The output may be either operand. Both cases must give the same bytes as the separate
        // output, which fails if an element is stored while it is still needed as input.
        Matrix4x3 as_a = a, as_b = b;
        Mtx43::Multiply(&as_a, &b, &as_a);
        Mtx43::Multiply(&a, &as_b, &as_b);
        ASSERT_EQ(std::memcmp(&as_a, &out, sizeof out), 0);
        ASSERT_EQ(std::memcmp(&as_b, &out, sizeof out), 0);
        const Vec3 v{r.next(1 << 20), r.next(1 << 20), r.next(1 << 20)};
        Vec3 mv;
        const fx32 z = Vec3::MulMtx43(&v, &a, &mv);
        ASSERT_EQ(z, mv.z);
        ASSERT_EQ(mv.x, ref_trunc(s128{v.x} * a.m[0][0] + s128{v.y} * a.m[1][0] + s128{v.z} * a.m[2][0]) + a.m[3][0]);
    }
}

TEST(FxMatrices, RotationsTranslationsAndInverse) {
    Matrix4x3 m;
    Mtx43::LoadRotationY(&m, 0x4000);
    EXPECT_EQ(m.m[0][0], 0);
    EXPECT_EQ(m.m[0][2], -4096);
    EXPECT_EQ(m.m[2][0], 4096);
    EXPECT_EQ(m.m[1][1], 4096);
    const Vec3 v{4096, 0, 0};
    Vec3 out;
    Vec3::MulMtx43(&v, &m, &out);
    // With the sine at 4096 and the cosine at 0, a quarter turn about y takes +x to -z.
    EXPECT_EQ(out.z, -4096);
    Mtx43::LoadTranslation(&m, 1, 2, 3);
    Mtx43::Translate(&m, 10, 20, 30);
    EXPECT_EQ(m.m[3][0], 11);
    EXPECT_EQ(m.m[3][2], 33);
    Mtx43::Scale(&m, 8192, 4096, 4096);
    EXPECT_EQ(m.m[0][0], 8192);
    EXPECT_EQ(m.m[3][0], 11);  // scaling on the left leaves the translation
    Matrix4x3 zyx, yxz;
    MakeRotationMtxZYX(&zyx, 0, 0, 0);
    Matrix4x3 id;
    Mtx43::LoadTranslation(&id, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&zyx, &id, sizeof id), 0);
    // The angles are passed as x, y, z, while the name gives the order of the turns: y, then x,
    // then z. Rotations do not commute, so the manual sequence must keep that order to match byte
    // for byte.
    MakeRotationMtxYXZ(&yxz, 0x1000, 0x2000, 0x3000);
    Matrix4x3 manual = id;
    Mtx43::RotateY(&manual, 0x2000);
    Mtx43::RotateX(&manual, 0x1000);
    Mtx43::RotateZ(&manual, 0x3000);
    EXPECT_EQ(std::memcmp(&yxz, &manual, sizeof id), 0);

    // Inverse of a rotation and translation undoes it within the truncation.
    Matrix4x3 t;
    MakeRotationMtxZYX(&t, 0x1234, 0x2345, 0x3456);
    t.m[3][0] = 100 * 4096;
    t.m[3][1] = -50 * 4096;
    t.m[3][2] = 7 * 4096;
    Matrix4x3 inv, prod;
    ASSERT_EQ(Mtx43::Inverse(&t, &inv), 0);
    Mtx43::Multiply(&t, &inv, &prod);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(prod.m[i][j], i == j ? 4096 : 0, 8) << i << j;
    // The translation gets a wider margin than the rotation, because small errors in the inverse's
    // elements are multiplied by offsets of up to 100 units.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(prod.m[3][j], 0, 64) << j;
    Matrix4x3 singular = t;
    // A zero row makes the determinant 0. Inverse then answers -1 and must leave the output alone,
    // which the filled matrix and its copy verify.
    singular.m[1][0] = singular.m[1][1] = singular.m[1][2] = 0;
    Matrix4x3 untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    Matrix4x3 copy = untouched;
    EXPECT_EQ(Mtx43::Inverse(&singular, &untouched), -1);
    EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
    Matrix4x3 in_place = t;
    ASSERT_EQ(Mtx43::Inverse(&in_place, &in_place), 0);
    EXPECT_EQ(std::memcmp(&in_place, &inv, sizeof inv), 0);
}

// The X and Z rotations against the rows the run-time's routines are given:
// (4096,0,0) (0,c,s) (0,-s,c) and (c,s,0) (-s,c,0) (0,0,4096), translation 0.
TEST(FxMatrices, XAndZRotationsHaveTheRuntimeRows) {
    for (const u16 angle : {u16(0), u16(0x1000), u16(0x4000), u16(0x8000), u16(0xC123)}) {
        const s32 s = sin_of(angle), c = cos_of(angle);
        Matrix4x3 m;
        // The fill shows any element the loader leaves unwritten, including the zeros and the
        // translation row.
        std::memset(&m, 0x5A, sizeof m);
        Mtx43::LoadRotationX(&m, angle);
        const s32 x[4][3] = {{4096, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0}};
        EXPECT_EQ(std::memcmp(m.m, x, sizeof x), 0) << angle;
        std::memset(&m, 0x5A, sizeof m);
        Mtx43::LoadRotationZ(&m, angle);
        const s32 z[4][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 4096}, {0, 0, 0}};
        EXPECT_EQ(std::memcmp(m.m, z, sizeof z), 0) << angle;
    }
}

TEST(FxMatrices, LerpAndWeightedSums) {
    Matrix4x3 a, b, out;
    Mtx43::LoadTranslation(&a, 0, 0, 0);
    Mtx43::LoadRotationY(&b, 0x4000);
    b.m[3][0] = 4096 * 4;
    Mtx43::Lerp(&a, &b, &out, 0);
    // The match at factor 0 is only near, because the blend rebuilds the rows through lengths and
    // cross products even when nothing moves.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.m[i][j], a.m[i][j], 2) << i << j;
    Mtx43::Lerp(&a, &b, &out, 2048);
    EXPECT_EQ(out.m[3][0], 4096 * 2);
    const Vec3 r0{out.m[0][0], out.m[0][1], out.m[0][2]};
    EXPECT_NEAR(Vec3::Len(&r0), 4096, 4);
    // Row 0 goes from (4096, 0, 0) to (0, 0, -4096), so its plain midpoint is (2048, 0, -2048)
    // with length 2896. Bringing it back to length 4096 gives 2896 in x.
    EXPECT_NEAR(out.m[0][0], 2896, 8);  // halfway: 45 degrees
    Matrix4x3 acc;
    std::memset(&acc, 0, sizeof acc);
    // The function adds to what acc holds, so acc has to start at zero. With a as the identity,
    // two halves make b again, exactly, because b's elements are all even.
    Mtx43::AccumulateWeighted(&b, &a, &acc, 2048);
    Mtx43::AccumulateWeighted(&b, &a, &acc, 2048);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(acc.m[i][j], b.m[i][j]) << i << j;
}


// ---- Sums of products near the 64-bit wrap ----

// Three products whose 64-bit sum passes the end of the signed range: the
// console's multiply-accumulate wraps, and the result keeps bits 12..43 of the
// sum, which the wrap does not touch. Worked by hand:
//   (MIN, MIN, 1)·(MIN, MIN, 4096)  = 2^63 + 4096          -> 1
//   (MIN, MIN, MIN)·(MAX, MAX, MAX) = -3·2^62 + 3·2^31     -> 3·2^19
//   (MIN, MIN, MIN)·(MIN, MIN, MIN) = 3·2^62               -> 0
//   (MIN, MIN, -1)·(MIN, MIN, 1)    = 2^63 - 1             -> 2^51 - 1, low word -1
//   (MAX, MAX, 0)·(MAX, MAX, 0)     = 2^63 - 2^33 + 2      -> 2^51 - 2^21, low word -2^21
TEST(FxWrap, SumsOfThreeProductsWrapAtSixtyFourBits) {
    constexpr s32 MIN = INT32_MIN, MAX = INT32_MAX;
    struct Case {
        s32 row[3], column[3];
        s32 truncated;
    };
    const Case cases[] = {
        {{MIN, MIN, 1}, {MIN, MIN, 4096}, 1},
        {{MIN, MIN, MIN}, {MAX, MAX, MAX}, 3 << 19},
        {{MIN, MIN, MIN}, {MIN, MIN, MIN}, 0},
        {{MIN, MIN, -1}, {MIN, MIN, 1}, -1},
        {{MAX, MAX, 0}, {MAX, MAX, 0}, -(1 << 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row[0] << "," << c.row[1] << "," << c.row[2]);
        // Everything outside the chosen rows and column is zero, so the checked elements depend on
        // these three products alone.
        Matrix4x3 a{}, b{};
        for (int k = 0; k < 3; ++k) {
            a.m[1][k] = c.row[k];  // a rotation row
            a.m[3][k] = c.row[k];  // and the translation row
            b.m[k][2] = c.column[k];
        }
        // The translation is added after the fraction is dropped, as whole units: the fourth case
        // gives -1 + 5 = 4.
        b.m[3][2] = 5;
        Matrix4x3 out;
        Mtx43::Multiply(&a, &b, &out);
        EXPECT_EQ(out.m[1][2], c.truncated);
        EXPECT_EQ(out.m[3][2], c.truncated + 5) << "the translation row adds b's translation";
        Matrix3x3 a3{}, b3{}, out3;
        for (int k = 0; k < 3; ++k) {
            a3.m[1][k] = c.row[k];
            b3.m[k][2] = c.column[k];
        }
        Mtx33::Multiply(&a3, &b3, &out3);
        EXPECT_EQ(out3.m[1][2], c.truncated);
        const Vec3 v{c.row[0], c.row[1], c.row[2]};
        Vec3 mv;
        EXPECT_EQ(Vec3::MulMtx43(&v, &b, &mv), c.truncated + 5);
    }

    // The dot product rounds: 2^63 + 4096 + 2048 -> 1; 2^63 - 1 + 2048 -> 2^51,
    // low word 0.
    const Vec3 a{MIN, MIN, 1}, b{MIN, MIN, 4096}, c{MIN, -MAX, MAX};
    // The vector c uses -MAX since the negation of MIN does not fit. With a it gives 2^62 + (2^62
    // - 2^31) + (2^31 - 1) = 2^63 - 1, one below the wrap, so the rounding term alone carries it
    // over.
    EXPECT_EQ(Vec3_Dot(&a, &b), 1);
    EXPECT_EQ(Vec3_Dot(&a, &c), 0);

    // An inverse whose determinant sum wraps. Minors of the first row:
    // 8·2^40 - 16·2^40 -> MIN; 6·2^40 + 64·2^40 -> 70·2^28, low word 6·2^28;
    // -12·2^40 - 64·2^40 -> -76·2^28, low word 4·2^28. The determinant
    // MAX·MIN - MAX·6·2^28 + MIN·4·2^28 is -2.25·2^62; its bits 12..43 give
    // 2^19 + 6·2^16 = 917504, so 1/d = 4096·4096/917504 = 18 (rounded).
    const Matrix4x3 m{{{MAX, MAX, MIN}, {3 << 20, 4 << 20, -(4 << 20)}, {16 << 20, -(4 << 20), 2 << 20}, {MIN, MAX, MIN}}};
    Matrix4x3 inv;
    ASSERT_EQ(Mtx43::Inverse(&m, &inv), 0);
    // The first column is each first-row minor, with its sign, times 1/d: MIN * 18 / 4096 =
    // -9437184, -6 * 2^28 * 18 / 4096 = -7077888 and 4 * 2^28 * 18 / 4096 = 4718592.
    const s32 want[4][3] = {{-9437184, 2, 4}, {-7077888, -3, -5}, {4718592, -23, -2}, {-1728, -9437184, 3670016}};
    EXPECT_EQ(std::memcmp(inv.m, want, sizeof want), 0);
}

// The 16-bit stepper asks whether it passed the target on the difference of
// the two 16-bit values, as the 32-bit one does on its values.
TEST(FxApproach, TheShortStepperComparesTheWideDifference) {
    struct Case {
        s16 p, target, step;
        s16 after;
        u32 arrived;
    };
    const Case cases[] = {
        // 0x699C - 0x6C5 = 0x62D7, still 0xBE54 above -0x5B7D: narrowed to 16
        // bits that difference would read as negative and end the walk.
        {0x699C, -0x5B7D, -0x6C5, 0x62D7, 0},
        // From -0x7000 up toward 0x7000: -0x6F00 is 0xDF00 below it.
        {-0x7000, 0x7000, 0x100, -0x6F00, 0},
        {-5, -9, 2, -7, 0},      // the sign goes toward the target
        {0, 100, -30, 30, 0},    // whatever sign the step is given
        {10, 14, 4, 14, 1},      // landing on the target
        {10, 12, 5, 12, 1},      // passing it stops on it
        {-3, 2, 7, 2, 1},        // across 0
        {7, 7, 0, 7, 1},         // step 0: whether it is there
        {6, 7, 0, 6, 0},
    };
    for (const Case& c : cases) {
        // The stepper writes through its pointer, so it works on a copy. The position is checked
        // along with the result because a walk that ends too early would already stand on the
        // target.
        s16 p = c.p;
        EXPECT_EQ(ApproachLinearShort(&p, c.target, c.step), c.arrived) << c.p << " -> " << c.target;
        EXPECT_EQ(p, c.after) << c.p << " -> " << c.target;
    }
}

// The blend of two matrices, worked through the rule by hand. In the first
// case rows 0 and 1 are plain blends; row 2 is made orthogonal to the new row
// 1 through two cross products whose components are each a difference of two
// rounded products: with r1 = (0, 3788, 1557) and w - r1 = (0, -5288, 2467),
// v.x = round(3788·2467) - round(1557·-5288) = 2281 - (-2010) = 4291, where
// rounding the difference once would give 4292.
TEST(FxMatrices, TheBlendRoundsEachProductOfItsCrossProducts) {
    // The output starts out filled with this value, so an element still holding U is one the blend
    // did not write.
    constexpr s32 kUntouched = 0x5A5A5A5A;
    constexpr s32 U = kUntouched;
    struct Case {
        const char* what;
        Matrix4x3 a, b;
        fx32 t;
        s32 out[4][3];
    };
    // A blended row takes its direction from the blended elements and its length from the blended
    // lengths. In the first case row 1 has lengths 4096 and 4031, which give 4047 at three
    // quarters, so the unit row (0, 3788, 1557) comes out as (0, 3743, 1538). The translation is
    // blended by element and rounded: (300 + 7) / 2 = 153.5 gives 154.
    const Case cases[] = {
        {"a tilt about x",
         {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}},
         {{{4096, 0, 0}, {0, 3500, 2000}, {0, -2000, 4000}, {0, 0, 0}}},
         3072,
         {{4096, 0, 0}, {0, 3743, 1538}, {0, -1664, 4049}, {0, 0, 0}}},
        {"skewed rows and a translation",
         {{{-415, 2046, -1884}, {-3624, -5731, -4951}, {6197, 3086, -7895}, {100, -200, 300}}},
         {{{-2457, 237, -403}, {6717, 1907, -6676}, {-2528, 1081, 7341}, {-5000, 4096, 7}}},
         2048,
         {{-1765, 1404, -1405}, {2213, -2735, -8314}, {5973, 6922, -690}, {-2450, 1948, 154}}},
        {"row 2 along row 1: v is 0, rows 2 and 3 stay",
         {{{4096, 0, 0}, {0, 4096, 0}, {0, 8192, 0}, {1, 2, 3}}},
         {{{4096, 0, 0}, {0, 4096, 0}, {0, 8192, 0}, {1, 2, 3}}},
         2048,
         {{4096, 0, 0}, {0, 4096, 0}, {U, U, U}, {U, U, U}}},
        {"row 1 blends to 0: nothing is written",
         {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}},
         {{{4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}, {0, 0, 0}}},
         2048,
         {{U, U, U}, {U, U, U}, {U, U, U}, {U, U, U}}},
    };
    for (const Case& c : cases) {
        Matrix4x3 out;
        for (auto& row : out.m)
            for (auto& e : row) e = kUntouched;
        Mtx43::Lerp(&c.a, &c.b, &out, c.t);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(out.m[i][j], c.out[i][j]) << c.what << " [" << i << "][" << j << "]";
    }
}


}  // namespace
