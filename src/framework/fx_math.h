// Fixed-point maths and random numbers, bit for bit as the console computes
// them: 20.12 vectors and 4x3 matrices, the sine/cosine and arctangent tables,
// angle differences, the approach steppers, the divide and square-root units'
// results, and the two random generators. Products are formed in 64 bits and
// brought back to 12 fraction bits either truncating (an arithmetic shift) or
// rounding (0x800 added first), as each operation states.
//
// The divide and square-root results are computed natively with the register
// model's rules (a zero divisor gives the model's fixed results, never a trap);
// no operand passes through the register block except DivResult64, which reads
// a divide that other code started.
//
// Start: the tables are built on first use (this build has no game image to
// take them from). Stop: never. State: the tables and the scene generator's word
// are host statics; every other operation works on caller-owned storage. Game
// thread only; nothing allocates.
#pragma once

#include "hosting/types.h"

// ---- Types ----

struct Vec3s;
struct Matrix4x3;

// Three 20.12 words. The operations of the Vec3 family are its static members.
struct Vec3 {
    fx32 x, y, z;

    static void Add(Vec3* dst, const Vec3* a, const Vec3* b);
    static void AddOut(const Vec3* a, const Vec3* b, Vec3* out);
    static void Sub(Vec3* dst, const Vec3* a, const Vec3* b);
    static void SubOut(const Vec3* a, const Vec3* b, Vec3* out);
    static void Scale(Vec3* v, fx32 s);                         // rounding
    static void ScaleOut(Vec3* dst, const Vec3* src, fx32 s);   // rounding
    static void MulAdd(fx32 s, const Vec3* v, const Vec3* base, Vec3* out);  // truncating
    static void ShiftLeft(Vec3* v, u32 n);
    static void ShiftRight(Vec3* dst, const Vec3* src, u32 n);
    static void Cross(const Vec3* a, const Vec3* b, Vec3* out);  // rounding
    // dst = v·R + t, truncating; returns dst.z.
    static fx32 MulMtx43(const Vec3* v, const Matrix4x3* m, Vec3* dst);
    static void RotateYAdd(Vec3* dst, const Vec3* base, u16 angle, const Vec3* v);
    static fx32 Len(const Vec3* v);
    static fx32 HorzLen(const Vec3* v);
    static fx32 HorzDist(const Vec3* a, const Vec3* b);
    static fx32 Dist(const Vec3* a, const Vec3* b);
    static fx32 DistHw(const Vec3* a, const Vec3* b);
    static s64 DistSq(const Vec3* a, const Vec3* b);
    static s32 LenShort(const Vec3s* v);
    // dst = src scaled to length 4096; src must not be zero.
    static void Normalize(const Vec3* src, Vec3* dst);
    static s32 VertAngleAlong(const Vec3* v, u16 yaw);
};
using Vector3 = Vec3;
static_assert(sizeof(Vec3) == 12);

struct Vec3s {
    s16 x, y, z;
    static void NormalizeArray(Vec3s* array, s32 count, bool clamp);
};
using Vector3s = Vec3s;
static_assert(sizeof(Vec3s) == 6);

// m[0..2] the rotation/scale rows, m[3] the translation row.
struct Matrix4x3 {
    fx32 m[4][3];
};
static_assert(sizeof(Matrix4x3) == 48);
struct Matrix3x3 {
    fx32 m[3][3];
};
struct Matrix2x2 {
    fx32 m[2][2];
};

// ---- Free vector operations ----

void Vec3_ShiftRight(Vec3* v, u32 n);
void VecShiftLeft(Vec3* dst, const Vec3* src, u32 n);
u32 Vec3_Equal(const Vec3* a, const Vec3* b);
fx32 Vec3_Dot(const Vec3* a, const Vec3* b);
void Vec3_CrossInto(Vec3* out, const Vec3* a, const Vec3* b);
void Vec3_NormalizeCopy(Vec3* dst, Vec3* v);
u32 Vec3_NormalizeIfNonZero(Vec3* v);
s32 Vec3_HorzAngle(const Vec3* from, const Vec3* to);
s32 Vec3_VertAngle(const Vec3* from, const Vec3* to);

// ---- Matrices ----

namespace Mtx43 {
void Multiply(const Matrix4x3* a, const Matrix4x3* b, Matrix4x3* out);
void LoadRotationX(Matrix4x3* m, u16 angle);
void LoadRotationY(Matrix4x3* m, u16 angle);
void LoadRotationZ(Matrix4x3* m, u16 angle);
void LoadTranslation(Matrix4x3* m, fx32 x, fx32 y, fx32 z);
void LoadScale(Matrix4x3* m, fx32 x, fx32 y, fx32 z);
void RotateX(Matrix4x3* m, u16 angle);
void RotateY(Matrix4x3* m, u16 angle);
void RotateZ(Matrix4x3* m, u16 angle);
void Translate(Matrix4x3* m, fx32 x, fx32 y, fx32 z);
void Scale(Matrix4x3* m, fx32 x, fx32 y, fx32 z);
void RotateZYX(Matrix4x3* m, u16 ax, u16 ay, u16 az);
// 0, or -1 with out untouched when the determinant is 0.
s32 Inverse(const Matrix4x3* m, Matrix4x3* out);
void NormalizeRows(const Matrix4x3* m, Matrix4x3* out);
void Lerp(const Matrix4x3* a, const Matrix4x3* b, Matrix4x3* out, fx32 t);
void AccumulateWeighted(const Matrix4x3* m, const Matrix4x3* n, Matrix4x3* acc, fx32 w);
}  // namespace Mtx43
namespace Mtx33 {
void Multiply(const Matrix3x3* a, const Matrix3x3* b, Matrix3x3* out);
}
namespace Mtx22 {
void FromSinCos(Matrix2x2* m, fx32 s, fx32 c);
}
void RotateMtxYXZ(Matrix4x3* m, u16 ax, u16 ay, u16 az);
void MakeRotationMtxZYX(Matrix4x3* m, u16 ax, u16 ay, u16 az);
void MakeRotationMtxYXZ(Matrix4x3* m, u16 ax, u16 ay, u16 az);

// ---- Tables ----

// 4096 (sine, cosine) pairs for the angles 0, 16, ... 65520.
const s16* SinCosTable();
// 1025 angles: entry i has the tangent i/1024; and 129 for i/128.
const u16* AtanTable();
const u16* AtanTableCoarse();
inline fx32 sin_of(u16 angle) { return SinCosTable()[(angle >> 4) * 2]; }
inline fx32 cos_of(u16 angle) { return SinCosTable()[(angle >> 4) * 2 + 1]; }

// ---- Angles and scalars ----

namespace cstd {
// The angle whose sine side is s and cosine side c, as a signed 16-bit value.
s32 atan2(fx32 s, fx32 c);
}
s32 Atan2Coarse(fx32 s, fx32 c);
s32 AngleDiffAbs(u16 a, u16 b);
s32 AngleDiff_Abs(u16 a, u16 b);
s32 AngleDistance(const void* ignored, u16 a, u16 b);
// The 16-bit angle word (byte 34) of player n's 36-byte record; 0 for a
// player number outside the records.
u16 GetPlayerRecordAngle(s32 n);
u16 DecIfAbove0_Short(u16* counter);
u8 DecIfAbove0_Byte(u8* counter);
u16 ColorLerp555(fx32 t, u16 c1, u16 c2);
u16 ColorBlend555(const void* palette_record, u16 a, u16 b, fx32 t);
u16 func_ov007_020c3be0(fx32 t, u16 c1, u16 c2);

// ---- Approach steppers ----

u32 ApproachLinear(s32* p, s32 target, s32 step);
u32 ApproachLinearShort(s16* p, s16 target, s16 step);
u32 StepAngleToward(u16* p, u16 target, s32 step);
s32 ApproachAngle(u16* p, u16 target, s32 divisor, s32 max_step, s32 min_step);
u16 ApproachAngleClamped(u16* p, u16 target, s32 divisor, s32 max_step);
fx32 ApproachValueSmooth(fx32* p, fx32 target, fx32 fraction, fx32 max_step, fx32 min_step);
void SmoothApproachClamped(s32* p, s32 target, fx32 fraction, s32 max_step);
u32 Vec3_ApproachLinear(Vec3* p, const Vec3* target, fx32 max_dist);
u32 ApproachPointXZ(Vec3* p, const Vec3* target, fx32 max_dist);
u32 Vec3_SmoothApproach(Vec3* p, const Vec3* target);

// ---- Divide and square root ----

fx32 FxDiv(fx32 a, fx32 b);
namespace Fix12 {
fx32 Reciprocal(fx32 b);
}
// The two halves of FxDiv; the divide of the latest FxDivStart is what
// FxDivResult rounds.
void FxDivStart(fx32 a, fx32 b);
fx32 FxDivResult();
s64 FxDiv64(fx32 a, fx32 b);
s32 Div32(s32 a, s32 b);
s32 Mod32(s32 a, s32 b);
u64 DivModU32(u32 a, u32 b);
s32 DivOrSelf(s32 a, s32 b);
u32 ShiftRightSafe(u32 a, u32 s);
fx32 HwSqrt(fx32 a);
u32 Sqrt64(u64 v);
// The divide unit's raw 64-bit quotient of a divide started through the registers.
s64 DivResult64();

// The divide unit's results for a (mode, numerator, denominator): 32/32 (mode
// 0), 64/32 (1) and 64/64 (2), a zero divisor and -1 included.
struct DivUnitResult {
    s64 quotient;
    s64 remainder;
};
DivUnitResult div_unit(u32 mode, s64 numerator, s64 denominator);
// The square-root unit's result (rounded down).
u32 sqrt_unit(u64 value);

// ---- Random numbers ----

u32 RandomStep(u32* state);
u32 SceneRandom();
u32& scene_random_state();
// The game's shared random word, which the actors step with RandomStep.
u32& game_random_word();

// ---- The narrow-return audit ----

// The diagnostics' audit of small results, armed by VORNAX_NARROWRET: told the
// full value, the narrowed value, the kind (1 u8, 2 s16, 3 u16), the routine's
// name and the caller's return address.
bool narrowret_armed();
void narrowret_audit(u32 value, u32 result, int kind, const char* function, const void* return_address);
