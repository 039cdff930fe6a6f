/*
 * Fixed-point maths with 12 fraction bits (raw 4096 is 1.0): division and roots, vectors,
 * matrices, angles, colour blends, approach steppers and random numbers. Products are formed in 64
 * bits and brought back by trunc12 or round12; the choice changes the last bit, so the two are not
 * interchangeable. Division and roots rest on div_unit and sqrt_unit, and the angle functions on
 * tables built at first use. FxDivStart leaves its quotient in vx_math_words for FxDivResult, so
 * another division in between replaces it.
 */
#include "src/framework/fx_math.h"

#include <cmath>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/runtime/runtime.h"
#include "qvo/io/io.h"
#include "src/framework/whole_register.h"
#include "src/save/save_data_services.h"

namespace {

// ---- Product conversions ----

inline s64 mul(s32 a, s32 b) { return s64{a} * s64{b}; }
// Sums of products wrap at 64 bits as the console's multiply-accumulates do:
// they are added unsigned, so the wrap is defined and the low result bits are
// the console's.
inline s64 sum3(s64 a, s64 b, s64 c) {
    return static_cast<s64>(static_cast<u64>(a) + static_cast<u64>(b) + static_cast<u64>(c));
}
// The shift rounds toward minus infinity, so a product of -1 becomes -1 and not 0.
inline fx32 trunc12(s64 v) { return static_cast<fx32>(v >> 12); }
// Adds half a unit first, so ties go up: 0x1800 (1.5 units) becomes 2, and -0x800 becomes 0.
inline fx32 round12(s64 v) { return static_cast<fx32>(static_cast<s64>(static_cast<u64>(v) + 0x800) >> 12); }
inline s32 wrap_add(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline s32 wrap_sub(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) - static_cast<u32>(b)); }
// At most 2^62, so a sum of three squares still fits an unsigned 64-bit word, though not a signed
// one.
inline u64 square(s32 v) { return static_cast<u64>(mul(v, v)); }
// A step clamped to +-limit, the negation wrapping as the console's does.
inline s32 clamp_step(s32 v, s32 limit) { return v > limit ? limit : v < wrap_sub(0, limit) ? wrap_sub(0, limit) : v; }

// The square-root unit on 4v, halved: the root rounded to the nearest integer.
inline u32 root_rounded(u64 v) { return static_cast<u32>((u64{sqrt_unit(v * 4)} + 1) >> 1); }

// The audit only observes; the value a function returns does not depend on it.
inline void report(u32 full, u32 narrowed, int kind, const char* name, const void* caller) {
    if (narrowret_armed()) narrowret_audit(full, narrowed, kind, name, caller);
}
// A macro rather than a function, so the address is taken in the function that writes it and names
// that function's caller.
#define CALLER __builtin_return_address(0)

// ---- Tables ----

struct Tables {
    // Sine at 2i and cosine at 2i + 1, for 4096 steps of a full turn.
    s16 sin_cos[4096 * 2];
    // Angles for the ratios 0/1024 to 1024/1024, in 65536ths of a turn. The extra last entry is
    // the ratio 1, which gives 0x2000, an eighth of a turn.
    u16 atan[1025];
    u16 atan_coarse[129];
};

const Tables& tables() {
    static const Tables t = [] {
        Tables r{};
        const double turn = 6.283185307179586476925286766559;
        for (int i = 0; i < 4096; ++i) {
            r.sin_cos[2 * i] = static_cast<s16>(std::lround(std::sin(turn * i / 4096.0) * 4096.0));
            r.sin_cos[2 * i + 1] = static_cast<s16>(std::lround(std::cos(turn * i / 4096.0) * 4096.0));
        }
        for (int i = 0; i <= 1024; ++i)
            r.atan[i] = static_cast<u16>(std::lround(std::atan(i / 1024.0) * 65536.0 / turn));
        for (int i = 0; i <= 128; ++i)
            r.atan_coarse[i] = static_cast<u16>(std::lround(std::atan(i / 128.0) * 65536.0 / turn));
        return r;
    }();
    return t;
}

// The scene's random generator, the actors' shared random word and the
// divider's last quotient: the game reads them, so they travel with the image.
struct MathWords {
    s64 fxdiv_quotient;
    u32 scene_random;
    u32 game_random;
};
VX_IMAGE_BAND_OBJECT(MathWords, vx_math_words, 16);

// One rotation matrix of the table's (s, c).
void rotation(Matrix4x3* m, int axis, u16 angle) {
    const fx32 s = sin_of(angle), c = cos_of(angle);
    // Clears row 3 too, so the rotation carries no translation.
    std::memset(m, 0, sizeof *m);
    switch (axis) {
    case 0:
        m->m[0][0] = FX32_ONE;
        m->m[1][1] = c;
        m->m[1][2] = s;
        m->m[2][1] = -s;
        m->m[2][2] = c;
        break;
    case 1:
        m->m[0][0] = c;
        m->m[0][2] = -s;
        m->m[1][1] = FX32_ONE;
        m->m[2][0] = s;
        m->m[2][2] = c;
        break;
    default:
        m->m[0][0] = c;
        m->m[0][1] = s;
        m->m[1][0] = -s;
        m->m[1][1] = c;
        m->m[2][2] = FX32_ONE;
        break;
    }
}

void identity(Matrix4x3* m) { Mtx43::LoadTranslation(m, 0, 0, 0); }

// m = Rot(axis, angle)·m, skipped for a zero angle.
void rotate_by(Matrix4x3* m, int axis, u16 angle) {
    if (angle == 0) return;
    Matrix4x3 r;
    rotation(&r, axis, angle);
    // The output may be one of the operands, because Multiply works in a local matrix.
    Mtx43::Multiply(&r, m, m);
}

}  // namespace

// ---- The units ----

DivUnitResult div_unit(u32 mode, s64 numerator, s64 denominator) {
    // Mode 0 divides 32 bits by 32, mode 1 divides 64 by 32, and modes 2 and 3 divide 64 by 64. A
    // narrower operand is cut to its low 32 bits and sign-extended.
    mode &= 3;
    const s64 n = mode == 0 ? s64{static_cast<s32>(numerator)} : numerator;
    const s64 d = mode < 2 ? s64{static_cast<s32>(denominator)} : denominator;
    // Division by zero has a defined answer: 7 / 0 gives quotient -1 and remainder 7, and -7 / 0
    // gives quotient 1 and remainder -7. Normalize and FxDiv rely on getting a result here rather
    // than a trap.
    if (d == 0) return {n < 0 ? 1 : -1, n};
    // The smallest 64-bit value over -1 has no representable quotient and would trap on x86, so
    // the negation is done unsigned and wraps.
    if (d == -1) return {static_cast<s64>(u64{0} - static_cast<u64>(n)), 0};
    return {n / d, n % d};
}

u32 sqrt_unit(u64 value) {
    // Two bits per step: the root rounded down.
    u64 remainder = 0, root = 0;
    for (int step = 0; step < 32; ++step) {
        remainder = (remainder << 2) | (value >> 62);
        value <<= 2;
        root <<= 1;
        // With r the root so far, appending a 1 bit makes it 2r + 1, whose square exceeds (2r)^2
        // by 4r + 1. That is the trial amount; the bit is kept only if the remainder can pay for
        // it.
        const u64 trial = (root << 1) | 1;
        if (remainder >= trial) {
            remainder -= trial;
            root |= 1;
        }
    }
    return static_cast<u32>(root);
}

// Shifting a up by 32 gives the quotient 32 fraction bits. The cast through u32 keeps the shift of
// a negative value defined, and its sign survives in the top bit.
void FxDivStart(fx32 a, fx32 b) { vx_math_words.fxdiv_quotient = div_unit(1, static_cast<s64>(u64(u32(a)) << 32), b).quotient; }
// Drops 20 of the 32 fraction bits, rounding to nearest. For 1.0 / 3.0 the quotient is 1431655765
// and the result 1365. A zero divisor leaves 1 or -1, which rounds to 0.
fx32 FxDivResult() { return static_cast<fx32>(static_cast<u32>(static_cast<u64>((vx_math_words.fxdiv_quotient + 0x80000) >> 20))); }
fx32 FxDiv(fx32 a, fx32 b) {
    FxDivStart(a, b);
    return FxDivResult();
}
namespace Fix12 {
fx32 Reciprocal(fx32 b) { return FxDiv(FX32_ONE, b); }
}  // namespace Fix12
// Returns the quotient unrounded, with all 32 fraction bits.
s64 FxDiv64(fx32 a, fx32 b) {
    FxDivStart(a, b);
    return vx_math_words.fxdiv_quotient;
}
s32 Div32(s32 a, s32 b) { return static_cast<s32>(div_unit(0, a, b).quotient); }
s32 Mod32(s32 a, s32 b) { return static_cast<s32>(div_unit(0, a, b).remainder); }
// Quotient in the low word, remainder in the high one: 17 over 5 gives 3 low and 2 high. A zero
// divisor gives 0 for both.
u64 DivModU32(u32 a, u32 b) {
    if (b == 0) return 0;
    return u64{a / b} | (u64{a % b} << 32);
}
s32 DivOrSelf(s32 a, s32 b) {
    if (b == 0) return a;
    // The smallest value over -1 stays itself (two's complement), where an x86
    // divide would trap.
    if (b == -1) return wrap_sub(0, a);
    return a / b;
}
// A shift by 32 or more is undefined in C++, so it is answered as 0 here.
u32 ShiftRightSafe(u32 a, u32 s) { return s < 32 ? a >> s : 0; }
fx32 HwSqrt(fx32 a) {
    if (a <= 0) return 0;
    // The shift by 32 adds 16 bits to the root, and the final shift by 10 leaves 12 fraction bits,
    // rounded. For 4.0, raw 0x4000, the operand is 2^46, its root 2^23, and the result 8192, which
    // is 2.0.
    return static_cast<fx32>((u64{sqrt_unit(u64(u32(a)) << 32)} + 512) >> 10);
}
u32 Sqrt64(u64 v) { return root_rounded(v); }

s64 DivResult64() {
    // The quotient is read only after bit 15 of the control word clears. It comes from the
    // register and not from the word FxDivStart fills.
    while (io_read(0x04000280, 2) & 0x8000) {
    }
    return static_cast<s64>(io_read(0x040002A0, 8));
}

// ---- Vectors ----

void Vec3::Add(Vec3* dst, const Vec3* a, const Vec3* b) {
    // Each component depends only on its own inputs, so dst may be a or b.
    dst->x = wrap_add(a->x, b->x);
    dst->y = wrap_add(a->y, b->y);
    dst->z = wrap_add(a->z, b->z);
}
void Vec3::AddOut(const Vec3* a, const Vec3* b, Vec3* out) { Add(out, a, b); }
void Vec3::Sub(Vec3* dst, const Vec3* a, const Vec3* b) {
    dst->x = wrap_sub(a->x, b->x);
    dst->y = wrap_sub(a->y, b->y);
    dst->z = wrap_sub(a->z, b->z);
}
void Vec3::SubOut(const Vec3* a, const Vec3* b, Vec3* out) { Sub(out, a, b); }
void Vec3::Scale(Vec3* v, fx32 s) { ScaleOut(v, v, s); }
void Vec3::ScaleOut(Vec3* dst, const Vec3* src, fx32 s) {
    dst->x = round12(mul(src->x, s));
    dst->y = round12(mul(src->y, s));
    dst->z = round12(mul(src->z, s));
}
void Vec3::MulAdd(fx32 s, const Vec3* v, const Vec3* base, Vec3* out) {
    // Truncates where ScaleOut rounds, so this is not the same as ScaleOut followed by Add: a raw
    // product of -1 contributes -1 here and 0 there.
    const Vec3 r{wrap_add(trunc12(mul(v->x, s)), base->x), wrap_add(trunc12(mul(v->y, s)), base->y),
                 wrap_add(trunc12(mul(v->z, s)), base->z)};
    *out = r;
}
void Vec3::ShiftLeft(Vec3* v, u32 n) { VecShiftLeft(v, v, n); }
void Vec3::ShiftRight(Vec3* dst, const Vec3* src, u32 n) {
    // Only the low five bits count, so a shift by 32 leaves the vector unchanged. The right shift
    // keeps the sign.
    n &= 31;
    dst->x = src->x >> n;
    dst->y = src->y >> n;
    dst->z = src->z >> n;
}
void Vec3_ShiftRight(Vec3* v, u32 n) { Vec3::ShiftRight(v, v, n); }
void VecShiftLeft(Vec3* dst, const Vec3* src, u32 n) {
    n &= 31;
    // Shifted as unsigned, so bits leaving the top are dropped without undefined behaviour.
    dst->x = static_cast<s32>(static_cast<u32>(src->x) << n);
    dst->y = static_cast<s32>(static_cast<u32>(src->y) << n);
    dst->z = static_cast<s32>(static_cast<u32>(src->z) << n);
}
u32 Vec3_Equal(const Vec3* a, const Vec3* b) { return a->x == b->x && a->y == b->y && a->z == b->z; }
// The three products are summed at full width and rounded once, not one by one.
fx32 Vec3_Dot(const Vec3* a, const Vec3* b) { return round12(sum3(mul(a->x, b->x), mul(a->y, b->y), mul(a->z, b->z))); }
void Vec3::Cross(const Vec3* a, const Vec3* b, Vec3* out) {
    // Built in a local, as each component needs the others' inputs and out may be a or b.
    const Vec3 r{round12(mul(a->y, b->z) - mul(a->z, b->y)), round12(mul(a->z, b->x) - mul(a->x, b->z)),
                 round12(mul(a->x, b->y) - mul(a->y, b->x))};
    *out = r;
}
void Vec3_CrossInto(Vec3* out, const Vec3* a, const Vec3* b) { Vec3::Cross(a, b, out); }

// Treats v as a row vector: the rows of m are weighted by its components and row 3, the
// translation, is added after the truncation. The result is collected first, so dst may be v. The
// returned value is the new z.
fx32 Vec3::MulMtx43(const Vec3* v, const Matrix4x3* m, Vec3* dst) {
    fx32 r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = wrap_add(trunc12(sum3(mul(v->x, m->m[0][j]), mul(v->y, m->m[1][j]), mul(v->z, m->m[2][j]))), m->m[3][j]);
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
    return dst->z;
}

void Vec3::RotateYAdd(Vec3* dst, const Vec3* base, u16 angle, const Vec3* v) {
    // A positive angle turns +Z toward +X: with s = 1.0 and c = 0, the vector (0, 0, 1.0) adds 1.0
    // to x and nothing to z. This agrees with the heading atan2(x, z) used below. The y offset is
    // added unrotated.
    const fx32 s = sin_of(angle), c = cos_of(angle);
    const Vec3 r{wrap_add(base->x, wrap_add(round12(mul(v->z, s)), round12(mul(v->x, c)))),
                 wrap_add(base->y, v->y),
                 wrap_add(base->z, wrap_sub(round12(mul(v->z, c)), round12(mul(v->x, s))))};
    *dst = r;
}

// Squares carry 24 fraction bits and their root 12, so no shift is needed. Raw (3, 4, 0) sums to
// 25; the unit takes the root of 100, which is 10, and halving with rounding gives 5. The sum must
// stay below 2^62, since it is multiplied by 4 first.
fx32 Vec3::Len(const Vec3* v) { return static_cast<fx32>(root_rounded(square(v->x) + square(v->y) + square(v->z))); }
fx32 Vec3::HorzLen(const Vec3* v) { return static_cast<fx32>(Sqrt64(square(v->x) + square(v->z))); }
fx32 Vec3::HorzDist(const Vec3* a, const Vec3* b) {
    return static_cast<fx32>(Sqrt64(square(wrap_sub(a->x, b->x)) + square(wrap_sub(a->z, b->z))));
}
fx32 Vec3::Dist(const Vec3* a, const Vec3* b) {
    return static_cast<fx32>(
        Sqrt64(square(wrap_sub(a->x, b->x)) + square(wrap_sub(a->y, b->y)) + square(wrap_sub(a->z, b->z))));
}
fx32 Vec3::DistHw(const Vec3* a, const Vec3* b) {
    Vec3 d;
    Sub(&d, a, b);
    return Len(&d);
}
s64 Vec3::DistSq(const Vec3* a, const Vec3* b) {
    // The result keeps 12 fraction bits in a 64-bit value, truncated: a distance of 2.0 is 8192,
    // its square 2^26, and the result 16384, which is 4.0.
    return static_cast<s64>(square(wrap_sub(a->x, b->x)) + square(wrap_sub(a->y, b->y)) +
                            square(wrap_sub(a->z, b->z))) >>
           12;
}
s32 Vec3::LenShort(const Vec3s* v) { return static_cast<s32>(root_rounded(square(v->x) + square(v->y) + square(v->z))); }

namespace {
// The factor both units give for a squared length S: (2^56 / S) · 2·sqrt(S).
inline s64 normal_factor(u64 s) {
    const s64 q = div_unit(2, s64{1} << 56, static_cast<s64>(s)).quotient;
    const u32 r = sqrt_unit(s * 4);
    return static_cast<s64>(static_cast<u64>(q) * u64{r});
}
inline s32 normal_component(s32 c, s64 f) {
    // Shifting by 32 and then by 13, with rounding, leaves c / sqrt(S) in 12 fraction bits. A lone
    // component of 8192 has S = 2^26, quotient 2^30, root 2^14 and factor 2^44; the product 2^57
    // becomes 2^25, then 4096, which is 1.0.
    const s64 product = static_cast<s64>(static_cast<u64>(s64{c}) * static_cast<u64>(f));
    return static_cast<s32>(((product >> 32) + 4096) >> 13);
}
}  // namespace

// A zero vector comes out as zero, because its factor is 0. Callers that must tell that case apart
// use Vec3_NormalizeIfNonZero.
void Vec3::Normalize(const Vec3* src, Vec3* dst) {
    const s64 f = normal_factor(square(src->x) + square(src->y) + square(src->z));
    const Vec3 r{normal_component(src->x, f), normal_component(src->y, f), normal_component(src->z, f)};
    *dst = r;
}

void Vec3s::NormalizeArray(Vec3s* array, s32 count, bool clamp) {
    for (s32 i = 0; i < count; ++i) {
        Vec3s& v = array[i];
        const s64 f = normal_factor(square(v.x) + square(v.y) + square(v.z));
        s32 c[3] = {normal_component(v.x, f), normal_component(v.y, f), normal_component(v.z, f)};
        // Clamping lowers only the positive end, so 4096 becomes 4095 while -4096 stays.
        for (s32& k : c)
            if (clamp && k > 4095) k = 4095;
        v.x = static_cast<s16>(c[0]);
        v.y = static_cast<s16>(c[1]);
        v.z = static_cast<s16>(c[2]);
    }
}

void Vec3_NormalizeCopy(Vec3* dst, Vec3* v) {
    // The source is normalized in place as well, so the caller's v changes along with dst.
    Vec3::Normalize(v, v);
    *dst = *v;
}
u32 Vec3_NormalizeIfNonZero(Vec3* v) {
    if (v->x == 0 && v->y == 0 && v->z == 0) return 0;
    Vec3::Normalize(v, v);
    return 1;
}

s32 Vec3::VertAngleAlong(const Vec3* v, u16 yaw) {
    const u16 own = static_cast<u16>(cstd::atan2(v->x, v->z));
    // The horizontal length times the cosine of the heading difference is the signed part of v
    // along yaw. The angle is measured from +Y toward yaw: a vector straight up gives 0, and a
    // level one pointing along yaw gives 0x4000.
    return cstd::atan2(round12(mul(HorzLen(v), cos_of(static_cast<u16>(own - yaw)))), v->y);
}

namespace {
s32 horz_angle(const Vec3* from, const Vec3* to) {
    // Heading 0 points along +Z and 0x4000 along +X.
    return cstd::atan2(wrap_sub(to->x, from->x), wrap_sub(to->z, from->z));
}
s32 vert_angle(const Vec3* from, const Vec3* to) {
    Vec3 d;
    // Taken as from minus to, so a target below gives a positive angle.
    Vec3::Sub(&d, from, to);
    return cstd::atan2(d.y, Vec3::HorzLen(&d));
}
}  // namespace

s32 Vec3_HorzAngle(const Vec3* from, const Vec3* to) {
    const s32 full = horz_angle(from, to);
    report(static_cast<u32>(full), static_cast<u32>(s32{static_cast<s16>(full)}), 2, "Vec3_HorzAngle", CALLER);
    return static_cast<s16>(full);
}
s32 Vec3_VertAngle(const Vec3* from, const Vec3* to) {
    const s32 full = vert_angle(from, to);
    report(static_cast<u32>(full), static_cast<u32>(s32{static_cast<s16>(full)}), 2, "Vec3_VertAngle", CALLER);
    return static_cast<s16>(full);
}

// ---- Matrices ----

namespace Mtx43 {

// Works as a 4x4 product whose missing column is (0, 0, 0, 1), which is why only row 3 adds b's
// translation. With row vectors the result applies a first and then b. It is built in a local, so
// out may be a or b.
void Multiply(const Matrix4x3* a, const Matrix4x3* b, Matrix4x3* out) {
    Matrix4x3 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            const fx32 v =
                trunc12(sum3(mul(a->m[i][0], b->m[0][j]), mul(a->m[i][1], b->m[1][j]), mul(a->m[i][2], b->m[2][j])));
            r.m[i][j] = i == 3 ? wrap_add(v, b->m[3][j]) : v;
        }
    *out = r;
}

// X and Z go through the run-time's two rotation routines, as the game's do.
static_assert(sizeof(Matrix4x3) == sizeof(Mtx43Fx));
void LoadRotationX(Matrix4x3* m, u16 angle) {
    mtx43_rotation_x(reinterpret_cast<Mtx43Fx*>(m), s16(sin_of(angle)), s16(cos_of(angle)));
}
void LoadRotationY(Matrix4x3* m, u16 angle) { rotation(m, 1, angle); }
void LoadRotationZ(Matrix4x3* m, u16 angle) {
    mtx43_rotation_z(reinterpret_cast<Mtx43Fx*>(m), s16(sin_of(angle)), s16(cos_of(angle)));
}

void LoadTranslation(Matrix4x3* m, fx32 x, fx32 y, fx32 z) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = FX32_ONE;
    m->m[3][0] = x;
    m->m[3][1] = y;
    m->m[3][2] = z;
}

void LoadScale(Matrix4x3* m, fx32 x, fx32 y, fx32 z) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = x;
    m->m[1][1] = y;
    m->m[2][2] = z;
}

// The new rotation is the left operand, so it acts before whatever m already does. Its row 3 is
// zero, which leaves m's translation unchanged.
void RotateX(Matrix4x3* m, u16 angle) {
    Matrix4x3 r;
    rotation(&r, 0, angle);
    Multiply(&r, m, m);
}
void RotateY(Matrix4x3* m, u16 angle) {
    Matrix4x3 r;
    rotation(&r, 1, angle);
    Multiply(&r, m, m);
}
void RotateZ(Matrix4x3* m, u16 angle) {
    Matrix4x3 r;
    rotation(&r, 2, angle);
    Multiply(&r, m, m);
}
void Translate(Matrix4x3* m, fx32 x, fx32 y, fx32 z) {
    Matrix4x3 t;
    // As the left operand, the offset is carried through m's rows: it moves along m's own axes and
    // scale, not along the outer ones.
    LoadTranslation(&t, x, y, z);
    Multiply(&t, m, m);
}
void Scale(Matrix4x3* m, fx32 x, fx32 y, fx32 z) {
    Matrix4x3 s;
    // Scales rows 0 to 2 of m and leaves its translation alone.
    LoadScale(&s, x, y, z);
    Multiply(&s, m, m);
}
void RotateZYX(Matrix4x3* m, u16 ax, u16 ay, u16 az) {
    // Each call multiplies on the left, so the last one acts first: a point is turned about X,
    // then Y, then Z, and then goes through the old m.
    rotate_by(m, 2, az);
    rotate_by(m, 1, ay);
    rotate_by(m, 0, ax);
}

// Divides the adjugate of the upper 3x3 by its determinant, then derives the translation. Returns
// 0, or -1 with out untouched when the determinant rounds to zero. Small scales reach that case: a
// uniform 1/32 is raw 128, its minors are 4, and the determinant 512 rounds to 0.
s32 Inverse(const Matrix4x3* src, Matrix4x3* out) {
    const auto& m = src->m;
    // These three minors are rounded because they also feed the determinant's expansion along row
    // 0; the six below are truncated.
    const fx32 m00 = round12(mul(m[1][1], m[2][2]) - mul(m[1][2], m[2][1]));
    const fx32 m01 = round12(mul(m[1][0], m[2][2]) - mul(m[1][2], m[2][0]));
    const fx32 m02 = round12(mul(m[1][0], m[2][1]) - mul(m[1][1], m[2][0]));
    const fx32 det = round12(sum3(mul(m[0][0], m00), -mul(m[0][1], m01), mul(m[0][2], m02)));
    if (det == 0) return -1;
    const fx32 inv = Fix12::Reciprocal(det);
    const fx32 m10 = trunc12(mul(m[0][1], m[2][2]) - mul(m[0][2], m[2][1]));
    const fx32 m11 = trunc12(mul(m[0][0], m[2][2]) - mul(m[0][2], m[2][0]));
    const fx32 m12 = trunc12(mul(m[0][0], m[2][1]) - mul(m[0][1], m[2][0]));
    const fx32 m20 = trunc12(mul(m[0][1], m[1][2]) - mul(m[0][2], m[1][1]));
    const fx32 m21 = trunc12(mul(m[0][0], m[1][2]) - mul(m[0][2], m[1][0]));
    const fx32 m22 = trunc12(mul(m[0][0], m[1][1]) - mul(m[0][1], m[1][0]));
    Matrix4x3 r;
    // The transposed cofactors with their alternating signs.
    const fx32 adj[3][3] = {{m00, wrap_sub(0, m10), m20}, {wrap_sub(0, m01), m11, wrap_sub(0, m21)},
                            {m02, wrap_sub(0, m12), m22}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = trunc12(mul(adj[i][j], inv));
    // Needs the finished 3x3 part, since the inverse translation is the old one carried through it
    // and negated. The result is copied out last, so src and out may be the same matrix.
    for (int j = 0; j < 3; ++j)
        r.m[3][j] =
            wrap_sub(0, trunc12(sum3(mul(m[3][0], r.m[0][j]), mul(m[3][1], r.m[1][j]), mul(m[3][2], r.m[2][j]))));
    *out = r;
    return 0;
}

// Only rows 0 to 2 are written. When out is a different matrix, its row 3 keeps whatever the
// caller left there.
void NormalizeRows(const Matrix4x3* m, Matrix4x3* out) {
    for (int i = 0; i < 3; ++i) {
        const Vec3 row{m->m[i][0], m->m[i][1], m->m[i][2]};
        Vec3 n;
        Vec3::Normalize(&row, &n);
        out->m[i][0] = n.x;
        out->m[i][1] = n.y;
        out->m[i][2] = n.z;
    }
}

namespace {
Vec3 row_of(const Matrix4x3* m, int i) { return {m->m[i][0], m->m[i][1], m->m[i][2]}; }
void set_row(Matrix4x3* m, int i, const Vec3& v) {
    m->m[i][0] = v.x;
    m->m[i][1] = v.y;
    m->m[i][2] = v.z;
}
// Exact at both ends: t = 0 gives a and t = 4096 gives b.
fx32 blend(fx32 a, fx32 b, fx32 t) { return wrap_add(a, round12(mul(wrap_sub(b, a), t))); }
Vec3 blend(const Vec3& a, const Vec3& b, fx32 t) { return {blend(a.x, b.x, t), blend(a.y, b.y, t), blend(a.z, b.z, t)}; }
// Each square is rounded to 12 fraction bits first, so very short vectors count as having no
// length: 45 squared is 2025 and rounds to 0, while 46 squared is 2116 and rounds to 1.
bool has_length(const Vec3& v) {
    return wrap_add(wrap_add(round12(mul(v.x, v.x)), round12(mul(v.y, v.y))), round12(mul(v.z, v.z))) != 0;
}
Vec3 minus(const Vec3& a, const Vec3& b) {
    Vec3 d;
    Vec3::Sub(&d, &a, &b);
    return d;
}
// The blend's cross product: each component the difference of two products
// rounded one by one (where Vec3::Cross rounds their difference once).
Vec3 cross_of_rounded(const Vec3& a, const Vec3& b) {
    return {wrap_sub(round12(mul(a.y, b.z)), round12(mul(a.z, b.y))),
            wrap_sub(round12(mul(a.z, b.x)), round12(mul(a.x, b.z))),
            wrap_sub(round12(mul(a.x, b.y)), round12(mul(a.y, b.x)))};
}
}  // namespace

// Blends each axis row's direction and length separately, so turning between two matrices does not
// shrink the axes midway. Row 1 comes first, then row 0, then row 2 rebuilt against row 1, and the
// translation last. A row that blends to no length ends the function, leaving the rows already
// written in out and the others as they were.
void Lerp(const Matrix4x3* a, const Matrix4x3* b, Matrix4x3* out, fx32 t) {
    Vec3 r1{};
    for (int row : {1, 0}) {
        const Vec3 ra = row_of(a, row), rb = row_of(b, row);
        const fx32 l = blend(Vec3::Len(&ra), Vec3::Len(&rb), t);
        Vec3 w = blend(ra, rb, t);
        if (!has_length(w)) return;
        Vec3::Normalize(&w, &w);
        // Kept at unit length, before scaling, for the orthogonal step on row 2.
        if (row == 1) r1 = w;
        Vec3 scaled;
        Vec3::ScaleOut(&scaled, &w, l);
        set_row(out, row, scaled);
    }
    {
        const Vec3 ra = row_of(a, 2), rb = row_of(b, 2);
        const fx32 l = blend(Vec3::Len(&ra), Vec3::Len(&rb), t);
        const Vec3 w = blend(ra, rb, t);
        if (!has_length(w)) return;
        // w made orthogonal to the new row 1.
        const Vec3 v = cross_of_rounded(r1, minus(w, r1));
        if (!has_length(v)) return;
        // Equivalent to v x r1, which is the part of w at right angles to r1.
        Vec3 u = cross_of_rounded(v, minus(r1, v));
        if (!has_length(u)) return;
        Vec3::Normalize(&u, &u);
        Vec3 scaled;
        Vec3::ScaleOut(&scaled, &u, l);
        set_row(out, 2, scaled);
    }
    set_row(out, 3, blend(row_of(a, 3), row_of(b, 3), t));
}

// Adds n · (w · m) to acc, so the caller must clear acc before the first matrix. Row 3 of m is
// weighted too, so weights that sum to 1.0 also average the translations.
void AccumulateWeighted(const Matrix4x3* m, const Matrix4x3* n, Matrix4x3* acc, fx32 w) {
    Matrix4x3 wm;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) wm.m[i][j] = round12(mul(m->m[i][j], w));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            fx32 v = wrap_add(wrap_add(round12(mul(n->m[i][0], wm.m[0][j])), round12(mul(n->m[i][1], wm.m[1][j]))),
                              round12(mul(n->m[i][2], wm.m[2][j])));
            if (i == 3) v = wrap_add(v, wm.m[3][j]);
            acc->m[i][j] = wrap_add(acc->m[i][j], v);
        }
}

}  // namespace Mtx43

namespace Mtx33 {
void Multiply(const Matrix3x3* a, const Matrix3x3* b, Matrix3x3* out) {
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] =
                trunc12(sum3(mul(a->m[i][0], b->m[0][j]), mul(a->m[i][1], b->m[1][j]), mul(a->m[i][2], b->m[2][j])));
    *out = r;
}
}  // namespace Mtx33

namespace Mtx22 {
void FromSinCos(Matrix2x2* m, fx32 s, fx32 c) {
    m->m[0][0] = c;
    m->m[0][1] = s;
    m->m[1][0] = wrap_sub(0, s);
    m->m[1][1] = c;
}
}  // namespace Mtx22

void RotateMtxYXZ(Matrix4x3* m, u16 ax, u16 ay, u16 az) {
    // Left multiplication reverses the call order: a point is turned about Z, then X, then Y.
    rotate_by(m, 1, ay);
    rotate_by(m, 0, ax);
    rotate_by(m, 2, az);
}
void MakeRotationMtxZYX(Matrix4x3* m, u16 ax, u16 ay, u16 az) {
    // Starting from the first rotation itself saves a product; the identity is needed only when
    // that angle is zero.
    if (az)
        rotation(m, 2, az);
    else
        identity(m);
    rotate_by(m, 1, ay);
    rotate_by(m, 0, ax);
}
void MakeRotationMtxYXZ(Matrix4x3* m, u16 ax, u16 ay, u16 az) {
    if (ay)
        rotation(m, 1, ay);
    else
        identity(m);
    rotate_by(m, 0, ax);
    rotate_by(m, 2, az);
}

// ---- Tables ----

const s16* SinCosTable() { return tables().sin_cos; }
const u16* AtanTable() { return tables().atan; }
const u16* AtanTableCoarse() { return tables().atan_coarse; }

// ---- Angles ----

namespace {

// The octant folding of both arctangents; `lookup(p, q)` is the angle of p/q
// for 0 <= p <= q.
template <class Lookup> s32 fold(fx32 s, fx32 c, Lookup lookup) {
    // Both arguments zero also land here and give 0.
    if (s == 0) return c < 0 ? 0x8000 : 0;
    if (c == 0) return s < 0 ? 0xC000 : 0x4000;
    if (s > 0) {
        // The smaller side is divided by the larger, keeping the ratio within the table; past an
        // eighth of a turn the angle is taken back from the quarter. For s = 2.0 and c = 1.0 the
        // ratio 0.5 reads entry 512, which is 4836, and the result is 0x4000 - 4836 = 11548.
        if (c > 0) return c >= s ? lookup(s, c) : 0x4000 - lookup(c, s);
        const fx32 n = wrap_sub(0, c);
        return n < s ? 0x4000 + lookup(n, s) : 0x8000 - lookup(s, n);
    }
    const fx32 m = wrap_sub(0, s);
    if (c < 0) {
        const fx32 n = wrap_sub(0, c);
        return n >= m ? 0x8000 + lookup(m, n) : 0xC000 - lookup(n, m);
    }
    // Just below zero the angle is returned negative, while the other folded quadrants use values
    // up to 0xC000 and beyond. Callers narrow to 16 bits, which brings them to one signed range.
    return c < m ? 0xC000 + lookup(c, m) : -lookup(m, c);
}

// The index stays inside the table even for the one value whose negation
// overflows (-2^31), where the folding can hand over p > q.
s32 fine(fx32 p, fx32 q) {
    // The ratio has 12 fraction bits, 0 to 4096, so dropping two gives the index 0 to 1024. A
    // negative quotient becomes a huge unsigned index and is capped as well.
    const u32 i = static_cast<u32>(FxDiv(p, q) >> 2);
    return AtanTable()[i > 1024 ? 1024 : i];
}
s32 coarse(fx32 p, fx32 q) {
    const u32 i = static_cast<u32>(FxDiv(p, q) >> 5);
    return AtanTableCoarse()[i > 128 ? 128 : i];
}

}  // namespace

namespace cstd {
s32 atan2(fx32 s, fx32 c) {
    const s32 full = fold(s, c, fine);
    // Maps the angle to -0x8000..0x7FFF: 0xC000 becomes -0x4000, and exactly half a turn becomes
    // -0x8000.
    const s32 narrowed = static_cast<s16>(full);
    report(static_cast<u32>(full), static_cast<u32>(narrowed), 2, "_ZN4cstd5atan2E5Fix12IiES1_", CALLER);
    return narrowed;
}
}  // namespace cstd

s32 Atan2Coarse(fx32 s, fx32 c) {
    // Exact diagonals are answered without a division or a table read.
    if (s != 0 && (s == c || s == wrap_sub(0, c))) {
        if (s > 0) return c > 0 ? 0x2000 : 0x6000;
        return static_cast<s16>(c < 0 ? 0xA000 : 0xE000);
    }
    return static_cast<s16>(fold(s, c, coarse));
}

s32 AngleDiffAbs(u16 a, u16 b) {
    // The 16-bit wrap picks the shorter way round: 0x0010 and 0xFFF0 differ by 0x20. Exactly half
    // a turn gives 0x8000 here, while AngleDiff_Abs caps it at 0x7FFF.
    const s32 d = static_cast<s16>(static_cast<u16>(a - b));
    return d < 0 ? -d : d;
}
s32 AngleDiff_Abs(u16 a, u16 b) {
    const s32 d = static_cast<s16>(static_cast<u16>(b - a));
    if (d == -0x8000) return 0x7FFF;
    return d < 0 ? -d : d;
}
s32 AngleDistance(const void*, u16 a, u16 b) { return AngleDiff_Abs(a, b); }

u16 GetPlayerRecordAngle(s32 n) {
    // An index out of range and an absent record both read as angle 0.
    if (n < 0 || n >= kPlayerRecords) return 0;
    const u8* record = game_player_record(n);
    if (!record) return 0;
    u16 angle;
    std::memcpy(&angle, record + kPlayerRecordAngle, sizeof angle);
    return angle;
}

u16 DecIfAbove0_Short(u16* counter) {
    if (*counter > 0) --*counter;
    report(*counter, *counter, 3, "DecIfAbove0_Short", CALLER);
    return *counter;
}
u8 DecIfAbove0_Byte(u8* counter) {
    if (*counter > 0) --*counter;
    report(*counter, *counter, 1, "DecIfAbove0_Byte", CALLER);
    return zero_extended_byte(*counter);
}

u16 ColorLerp555(fx32 t, u16 c1, u16 c2) {
    if (t >= 4096) return c2 & 0x7FFF;
    if (t <= 0) return c1 & 0x7FFF;
    u32 out = 0;
    for (int shift : {0, 5, 10}) {
        const u32 a = (c1 >> shift) & 31, b = (c2 >> shift) & 31;
        // The weights add up to 4096, so a channel cannot exceed 31. The division truncates: from
        // 0 to 31 at t = 2048 gives 15.
        out |= ((a * u32(4096 - t) + b * u32(t)) / 4096) << shift;
    }
    return static_cast<u16>(out);
}
u16 func_ov007_020c3be0(fx32 t, u16 c1, u16 c2) {
    const u16 r = ColorLerp555(t, c1, c2);
    report(r, r, 3, "func_ov007_020c3be0", CALLER);
    return r;
}

u16 ColorBlend555(const void*, u16 a, u16 b, fx32 t) {
    // At the ends the colour is returned whole, bit 15 included, whereas ColorLerp555 masks that
    // bit off.
    if (t > 4095) return b;
    if (t <= 0) return a;
    const u32 ut = static_cast<u32>(t), rt = static_cast<u32>(4096 - t);
    const u32 sum = ((b & 0x7C00u) * ut + (a & 0x7C00u) * rt) | ((a & 0x3E0u) * rt + (b & 0x3E0u) * ut) |
                    ((a & 0x1Fu) * rt + (b & 0x1Fu) * ut);
    return static_cast<u16>(sum >> 12);
}

// ---- Approach steppers ----

u32 ApproachLinear(s32* p, s32 target, s32 step) {
    // A zero step moves nothing and only reports whether the target is already reached.
    if (step == 0) return *p == target;
    // The sign of step is ignored; the direction comes from the target.
    const s32 magnitude = step < 0 ? wrap_sub(0, step) : step;
    step = target < *p ? wrap_sub(0, magnitude) : magnitude;
    *p = wrap_add(*p, step);
    // The remaining offset has the opposite sign to the step while the target lies ahead. From 10
    // to 15 by 3, the first call gives 13, and -2 * 3 is negative, so it returns 0; the second
    // reaches 16, snaps to 15 and returns 1. The 64-bit product cannot overflow.
    if (mul(wrap_sub(*p, target), step) < 0) return 0;
    *p = target;
    return 1;
}

u32 ApproachLinearShort(s16* p, s16 target, s16 step) {
    if (step == 0) return *p == target;
    const s32 magnitude = step < 0 ? -s32{step} : s32{step};
    const s16 signed_step = static_cast<s16>(target < *p ? -magnitude : magnitude);
    *p = static_cast<s16>(*p + signed_step);
    // The distance left is the difference of the two 16-bit values, not
    // narrowed again: a far target on the other side of 0 stays far.
    if (mul(s32{*p} - s32{target}, signed_step) < 0) return 0;
    *p = target;
    return 1;
}

u32 StepAngleToward(u16* p, u16 target, s32 step) {
    if (step == 0) return *p == target;
    // Goes the shorter way across the wrap, and adds the step when the two are exactly half a turn
    // apart. The step must be positive, since its sign is not normalized as in ApproachLinear.
    // From 0xFFF0 to 0x0010 by 0x18, the first call gives 0x0008 and the second snaps to the
    // target.
    const s32 s = static_cast<s16>(static_cast<u16>(*p - target)) <= 0 ? step : wrap_sub(0, step);
    *p = static_cast<u16>(*p + static_cast<u32>(s));
    if (mul(static_cast<s16>(static_cast<u16>(*p - target)), s) < 0) return 0;
    *p = target;
    return 1;
}

// Moves by the distance over divisor, held between min_step and max_step, and returns the signed
// distance left. With divisor 4, max 200 and min 50, a distance of 1000 asks for 250, moves 200
// and leaves 800; a distance of 30 asks for 7, moves 50, overshoots and snaps. A zero divisor
// always takes the minimum step.
s32 ApproachAngle(u16* p, u16 target, s32 divisor, s32 max_step, s32 min_step) {
    const s32 d = static_cast<s16>(static_cast<u16>(target - *p));
    const s32 s = divisor == 0 ? 0 : DivOrSelf(d, divisor);
    if (s > min_step || s < wrap_sub(0, min_step)) {
        *p = static_cast<u16>(*p + static_cast<u32>(clamp_step(s, max_step)));
    } else {
        *p = static_cast<u16>(*p + static_cast<u32>(d >= 0 ? min_step : wrap_sub(0, min_step)));
        const s32 e = static_cast<s16>(static_cast<u16>(target - *p));
        if ((d >= 0 && e <= 0) || (d < 0 && e >= 0)) *p = target;
    }
    return static_cast<s16>(static_cast<u16>(target - *p));
}

u16 ApproachAngleClamped(u16* p, u16 target, s32 divisor, s32 max_step) {
    const s32 d = static_cast<s16>(static_cast<u16>(target - *p));
    // With no minimum step the angle can stop short: a distance of 3 over divisor 4 gives 0.
    s32 s = divisor == 0 ? 0 : DivOrSelf(d, divisor);
    if (s > max_step) s = max_step;
    if (s < wrap_sub(0, max_step)) s = wrap_sub(0, max_step);
    *p = static_cast<u16>(*p + static_cast<u32>(s));
    return *p;
}

fx32 ApproachValueSmooth(fx32* p, fx32 target, fx32 fraction, fx32 max_step, fx32 min_step) {
    if (*p != target) {
        // The fraction has 12 fraction bits, so 512 covers an eighth of the distance per call.
        // Near the target min_step takes over, so the value arrives instead of creeping.
        const fx32 e = round12(mul(wrap_sub(target, *p), fraction));
        if (e >= min_step || e <= wrap_sub(0, min_step)) {
            *p = wrap_add(*p, clamp_step(e, max_step));
        } else if (*p < target) {
            *p = wrap_add(*p, min_step);
            if (*p >= target) *p = target;
        } else {
            *p = wrap_sub(*p, min_step);
            if (*p <= target) *p = target;
        }
    }
    const fx32 left = wrap_sub(target, *p);
    return left < 0 ? wrap_sub(0, left) : left;
}

void SmoothApproachClamped(s32* p, s32 target, fx32 fraction, s32 max_step) {
    if (*p == target) return;
    // Without a minimum step, movement stops once the scaled distance rounds to 0, which can be
    // short of the target.
    const fx32 e = round12(mul(wrap_sub(target, *p), fraction));
    *p = wrap_add(*p, clamp_step(e, max_step));
}

u32 Vec3_ApproachLinear(Vec3* p, const Vec3* target, fx32 max_dist) {
    if (max_dist == 0) return Vec3_Equal(p, target);
    Vec3 d;
    Vec3::Sub(&d, p, target);
    const fx32 l = Vec3::Len(&d);
    // A distance of zero or one within reach falls through to the exact copy, which also keeps the
    // division below away from l = 0.
    if (l != 0 && max_dist < l) {
        Vec3 step;
        Vec3::ScaleOut(&step, &d, FxDiv(max_dist, l));
        Vec3::Sub(p, p, &step);
        return 0;
    }
    *p = *target;
    return 1;
}

u32 ApproachPointXZ(Vec3* p, const Vec3* target, fx32 max_dist) {
    // The zero y keeps height out of the step, and p->y is never written.
    Vec3 d{wrap_sub(p->x, target->x), 0, wrap_sub(p->z, target->z)};
    const fx32 l = Vec3::HorzLen(&d);
    if (max_dist == 0) return l == 0;
    if (l != 0 && max_dist < l) {
        Vec3 step;
        Vec3::ScaleOut(&step, &d, FxDiv(max_dist, l));
        p->x = wrap_sub(p->x, step.x);
        p->z = wrap_sub(p->z, step.z);
        return 0;
    }
    p->x = target->x;
    p->z = target->z;
    return 1;
}

u32 Vec3_SmoothApproach(Vec3* p, const Vec3* target) {
    Vec3 d;
    Vec3::Sub(&d, p, target);
    const fx32 l = Vec3::Len(&d);
    if (l == 0) return 1;
    fx32 left = l;
    // Eases the distance rather than the point: an eighth per call, at most 64.0 and at least 8.0.
    // From 16.0 an eighth is only 2.0, so the minimum applies: 8.0 is left after one call and 0
    // after the second.
    ApproachValueSmooth(&left, 0, 512, 0x40000, 0x8000);
    Vec3 scaled;
    // Rescales the offset from the target to the new length; l is nonzero after the early return.
    // When left is 0 the offset vanishes and p lands exactly on the target.
    Vec3::ScaleOut(&scaled, &d, FxDiv(left, l));
    Vec3::Add(p, target, &scaled);
    return left == 0;
}

// ---- Random numbers ----

u32 RandomStep(u32* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state;
}
u32& scene_random_state() { return vx_math_words.scene_random; }
u32& game_random_word() { return vx_math_words.game_random; }
u32 SceneRandom() {
    vx_math_words.scene_random = vx_math_words.scene_random * 1103515245u + 12345u;
    // Returns bits 16 to 30, a value from 0 to 0x7FFF, because the low bits of such a generator
    // repeat after short periods.
    return (vx_math_words.scene_random >> 16) & 0x7FFF;
}
