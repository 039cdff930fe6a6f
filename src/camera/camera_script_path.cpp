// The cutscene commands' geometry: points around a base by distance, pitch and
// yaw, the uniform cubic B-spline, the script paths the eye and the look-at
// point run along, the scripted orbit and yaw check and the field-of-view
// wobble's start.
#include <climits>
#include <cstring>

#include "src/camera/camera_script.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/actor.h"

namespace {

// A path starts with its point count in byte 0 and the points' address in the word at byte 4. A
// point is a marker byte, a frame count and three halfword coordinates.
constexpr u32 kPathHeader = 8, kPointBytes = 8;

s64 round_shift(s64 v, int n) { return (v + (s64{1} << (n - 1))) >> n; }
fx32 mul12(fx32 a, fx32 b) { return static_cast<fx32>(round_shift(s64{a} * b, 12)); }

u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
s16 rd16s(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }

const u8* at_word(u32 word) { return reinterpret_cast<const u8*>(static_cast<uintptr_t>(word)); }

// Compares n with the bytes left instead of forming p + n, so a huge size cannot wrap past the
// end.
bool inside(const GameDataSpan& s, const u8* p, size_t n) {
    return s.begin && p >= s.begin && p <= s.end && n <= static_cast<size_t>(s.end - p);
}

Vec3 point_of(const u8* p) {
    return Vec3{fx32{rd16s(p + 2)} * 4096, fx32{rd16s(p + 4)} * 4096, fx32{rd16s(p + 6)} * 4096};
}

// 4096 / the segment's frames, 0 for a segment of no frames.
fx32 speed_of(const u8* point) {
    // 32 frames give 128, and 32 steps of 128 make the 4096 of a whole segment.
    const u8 frames = point[1];
    return frames == 0 ? 0 : Fix12::Reciprocal(fx32{frames} * 4096);
}

}  // namespace

// The vertical angle takes its points in the other order, so that pitch is positive above the
// base, as the inverse expects.
DistPitchYaw ToDistPitchYaw(const Vec3* base, const Vec3* point) {
    return {Vec3::Dist(base, point), static_cast<s16>(Vec3_VertAngle(point, base)),
            static_cast<u16>(Vec3_HorzAngle(base, point))};
}

void FromDistPitchYaw(Vec3* out, const Vec3* base, fx32 dist, s16 pitch, u16 yaw) {
    const u16 p = static_cast<u16>(pitch);
    const Vec3 v{0, mul12(dist, sin_of(p)), mul12(dist, cos_of(p))};
    Vec3::RotateYAdd(out, base, yaw, &v);
}

void CubicBSpline(Vec3* out, fx32 t, const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* p3) {
    // Four equal points are returned exactly; the rounded weights need not sum to one and could
    // shift them.
    if (Vec3_Equal(p0, p1) && Vec3_Equal(p0, p2) && Vec3_Equal(p0, p3)) {
        *out = *p0;
        return;
    }
    if (t > 4096) t = 4096;
    const fx32 sixth = 6 * 4096;
    const fx32 t2 = mul12(t, t), t3 = mul12(t2, t);
    const fx32 u = 4096 - t, u2 = mul12(u, u), u3 = mul12(u2, u);
    const fx32 w0 = FxDiv(u3, sixth), w3 = FxDiv(t3, sixth);
    // w1 and w2 with 16 fraction bits.
    const s64 w1 = (s64{t3} << 3) - (s64{t2} << 4) + FxDiv(4 << 16, sixth);
    // At t = 0 the weights are about 1/6, 2/3, 1/6 and 0, so the curve passes near its points
    // rather than through them.
    const s64 w2 = -(s64{t3} << 3) + (s64{t2} << 3) + (s64{t} << 3) + FxDiv(1 << 16, sixth);
    auto axis = [&](fx32 a, fx32 b, fx32 c, fx32 d) {
        return static_cast<fx32>(round_shift(s64{w0} * a, 12) + round_shift(w1 * b, 16) + round_shift(w2 * c, 16) +
                                 round_shift(s64{w3} * d, 12));
    };
    *out = Vec3{axis(p0->x, p1->x, p2->x, p3->x), axis(p0->y, p1->y, p2->y, p3->y),
                axis(p0->z, p1->z, p2->z, p3->z)};
}

namespace CameraPath {

bool Readable(const u8* path, const void* within) {
    const GameDataSpan s = game_data_span(within);
    if (!path || !inside(s, path, kPathHeader)) return false;
    return inside(s, at_word(rd32(path + 4)), size_t{path[0]} * kPointBytes);
}

u32 Follow(Vec3* point, s16* node, s32* progress, const u8* path) {
    if (!Readable(path, path)) return 1;
    const s32 i = *node;
    const u8* points = at_word(rd32(path + 4));
    // A step needs points i to i + 3: with six points, node 2 is the last that runs. A negative
    // marker on one of the first three also ends the path.
    if (i < 0 || i + 3 >= path[0]) return 1;
    const u8* p = points + size_t(i) * kPointBytes;
    for (int k = 0; k < 3; ++k)
        if (static_cast<s8>(p[k * kPointBytes]) < 0) return 1;
    const Vec3 q0 = point_of(p), q1 = point_of(p + kPointBytes), q2 = point_of(p + 2 * kPointBytes),
               q3 = point_of(p + 3 * kPointBytes);
    CubicBSpline(point, *progress, &q0, &q1, &q2, &q3);
    // The step blends the speeds of the second and third points: 128 and 256 at progress 2048 give
    // 192.
    const fx32 s1 = speed_of(p + kPointBytes), s2 = speed_of(p + 2 * kPointBytes);
    *progress += s1 + static_cast<fx32>(round_shift(s64{s2 - s1} * *progress, 12));
    // The excess carries over, 4200 becoming 104 on the next node, so the pace holds across
    // segments.
    if (*progress > 4095) {
        *node = static_cast<s16>(*node + 1);
        *progress -= 4096;
    }
    return 0;
}

}  // namespace CameraPath

// Reads the eye as distance, pitch and yaw about the owner, eases each toward its goal and writes
// it back. A zero divisor leaves that angle alone.
void Camera::ScriptOrbit(fx32 dist, fx32 distFraction, s16 pitch, s32 pitchDivisor, u16 yaw,
                         s32 yawDivisor) {
    const dActor_c* owner = mOwner.get();
    if (!owner) return;
    DistPitchYaw v = ToDistPitchYaw(&owner->position, &mEye);
    SmoothApproachClamped(&v.dist, dist, distFraction, INT_MAX);
    u16 p = static_cast<u16>(v.pitch);
    if (pitchDivisor != 0) ApproachAngle(&p, static_cast<u16>(pitch), pitchDivisor, 0x4000, 0);
    if (yawDivisor != 0) ApproachAngle(&v.yaw, yaw, yawDivisor, 0x4000, 0);
    FromDistPitchYaw(&mEye, &owner->position, v.dist, static_cast<s16>(p), v.yaw);
}

s16 Camera::ScriptYawCheck(u16 angle, s32 limit) {
    const u16 heading = static_cast<u16>(Vec3_HorzAngle(&mFocus, &mEye));
    // The signed 16-bit cast takes the short way round: 0x0100 against 0xFF00 differs by 0x0200.
    const s32 diff = static_cast<s16>(static_cast<u16>(heading - angle));
    const s16 d = static_cast<s16>(diff < 0 ? -diff : diff);
    if (d > limit) mScriptYawRef = static_cast<s16>(angle);
    return d;
}

// Returns 0 if either path placed its point, 1 if those set have ended or none is set. The angles
// and focus are refreshed in both cases.
u32 Camera::StepScriptPaths() {
    u32 result = 1;
    if (const u8* eye = mEyePath.get()) result = CameraPath::Follow(&mEye, &mPathNode, &mPathProgress, eye);
    if (const u8* target = mTargetPath.get())
        if (CameraPath::Follow(&mTarget, &mPathNode, &mPathProgress, target) == 0) result = 0;
    UpdateViewAngles();
    SyncFocus();
    return result;
}

void Camera::ResetScriptPath() {
    mPathNode = 0;
    mPathProgress = 0;
}

void Camera::StartFovWobble(s16 amp, s16 decay, s16 step) {
    // A wobble no stronger than the stored one is ignored whole, decay and step included.
    if (amp <= mFovWobbleAmp) return;
    mFovWobbleDecay = decay;
    mFovWobbleAmp = amp;
    mFovWobbleStep = step;
}
