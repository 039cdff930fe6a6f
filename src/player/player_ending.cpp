// The game's ending: the player drops in with the flight form, runs forward
// and flies along a fixed path through the ending scene. The path follower is
// a cubic B-spline over a clamped knot vector of unit spacing (four equal
// knots at each end) through the control points of the game's ending path.
#include <cstdio>

#include "src/cutscene/tarko_script.h"
#include "src/models/bmd.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
// The fractions of the basis, as the game rounds them.
constexpr fx32 kSixth = 682, kTwoThirds = 2730, kSevenTwelfths = 2389, kElevenTwelfths = 3754, kQuarter = 1024;
constexpr fx32 kHalf = 2048;
constexpr s32 kSpeedDivisor = 1000;

constexpr u16 kEndingCapTimer = 1800;
constexpr u16 kFacingIn = 0x8000, kFacingStill = 0x7FFF;
constexpr fx32 kDropGravity = -2 * U;
constexpr fx32 kFlightStartHeight = 350 * U;
constexpr fx32 kRunStep = 33 * U;
constexpr fx32 kFlightLift = -32 * U;
constexpr fx32 kTrailBehind = 96 * U;
constexpr s32 kAnimLand = 85, kAnimRun = 192, kAnimFly = 193;
constexpr u8 kPoseRun = 3;
constexpr s32 kRunDustFirst = 90, kRunDust2 = 109, kRunDust3 = 141;
constexpr s32 kRunVoice2At = 119, kRunVoice4At = 151;
constexpr u32 kTrailLeft = 52, kTrailRight = 53;
// The joint of the body at the player's back that the trails leave from.
constexpr u32 kBackJoint = 8;
constexpr u16 kRollTarget = 8192;
constexpr s32 kRollStep = 16;

fx32 fmul(fx32 a, fx32 b) { return player_fx_mul(a, b); }

// One control point of the path: its speed word and its point (whole units).
struct PathRecord {
    s32 speed;
    s32 xyz[3];
};
bool path_record(u32 index, PathRecord* out) {
    const auto path = data_table<const s16[4]>("player.ending_path");
    if (index >= path.count) return false;
    const s16* r = path[index];
    *out = {r[0], {r[1], r[2], r[3]}};
    return true;
}
u32 path_records() {
    return data_table<const s16[4]>("player.ending_path").count;
}

// The four weights of a case at t (0..4096), before mirroring.
void first_segment(fx32 t, fx32 w[4]) {
    const fx32 u = U - t, t2 = fmul(t, t), t3 = fmul(t2, t);
    w[0] = fmul(fmul(u, u), u);
    w[1] = fmul(7 * U / 4, t3) - fmul(9 * U / 2, t2) + 3 * t;
    w[2] = fmul(3 * U / 2, t2) - fmul(kElevenTwelfths, t3);
    w[3] = fmul(kSixth, t3);
}
void second_segment(fx32 t, fx32 w[4]) {
    const fx32 u = U - t, t2 = fmul(t, t), t3 = fmul(t2, t);
    w[0] = fmul(kQuarter, fmul(fmul(u, u), u));
    w[1] = fmul(kSevenTwelfths, t3) - fmul(5 * U / 4, t2) + fmul(kQuarter, t) + kSevenTwelfths;
    w[2] = -fmul(kHalf, t3) + fmul(kHalf, t2) + fmul(kHalf, t) + kSixth;
    w[3] = fmul(kSixth, t3);
}
void interior_segment(fx32 t, fx32 w[4]) {
    const fx32 u = U - t, t2 = fmul(t, t), t3 = fmul(t2, t);
    w[0] = fmul(kSixth, fmul(fmul(u, u), u));
    w[1] = fmul(kHalf, t3) - t2 + kTwoThirds;
    w[2] = -fmul(kHalf, t3) + fmul(kHalf, t2) + fmul(kHalf, t) + kSixth;
    w[3] = fmul(kSixth, t3);
}
// The last two segments are the first two seen from the path's end.
void mirrored(void (*basis)(fx32, fx32*), fx32 t, fx32 w[4]) {
    fx32 m[4];
    basis(U - t, m);
    for (int i = 0; i < 4; ++i) w[i] = m[3 - i];
}

// The trails' point: the back joint's world position, else the player's.
Vec3 back_joint(Player* p) {
    ModelAnim* b = body(p);
    const BmdHeader* h = b && b->data.file ? reinterpret_cast<const BmdHeader*>(b->data.file.get()) : nullptr;
    if (!h || !b->data.matrices || h->bone_count <= kBackJoint) return p->position;
    const Matrix4x3& m = b->data.matrices[kBackJoint];
    const Vec3 local{m.m[3][0], m.m[3][1], m.m[3][2]};
    Vec3 out;
    Vec3::MulMtx43(&local, &b->transform, &out);
    Vec3::ShiftLeft(&out, 3);
    return out;
}

void run_dust(Player* p) { p->LandingDust(); }

}  // namespace

s32 Player::RunEndingPhase() {
    switch (mPhase) {
    case 0: EndingDropIn(); break;
    case 1:
        if (EndingRun()) EndingFly();
        break;
    default: EndingFly(); break;
    }
    return 1;
}

void Player::NextEndingPhase() {
    ++mPhase;
    mStep = 0;
    mSubStep = 0;
}

void Player::StartSpline() {
    mSplineSeg = 0;
    mSplineT = 0;
    mSplineCase = 1;
}

void Player::SplineWeights(fx32 w[4]) const {
    const fx32 t = mSplineT;
    switch (mSplineCase) {
    case 1: first_segment(t, w); break;
    case 2: second_segment(t, w); break;
    case 4: mirrored(second_segment, t, w); break;
    case 5: mirrored(first_segment, t, w); break;
    default: interior_segment(t, w); break;
    }
}

s32 Player::SplineStep(Vec3* point) {
    // A segment whose four points are not all in the table ends the path (a
    // table without a terminating record stops at its end).
    PathRecord r[4];
    for (u32 i = 0; i < 4; ++i)
        if (!path_record(u32(mSplineSeg) + i, &r[i])) return 1;
    fx32 w[4];
    SplineWeights(w);
    s32 sum[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) sum[k] += w[i] * r[i].xyz[k];
    *point = Vec3{sum[0], sum[1], sum[2]};
    // A path that runs backwards stops at the word's smallest value.
    const s32 t = s32(mSplineT) + r[0].speed / kSpeedDivisor;
    mSplineT = s16(t < -0x8000 ? -0x8000 : t);
    if (t <= 4095) return 0;
    mSplineT = s16(t - 4096);
    switch (mSplineCase) {
    case 1:
    case 2:
    case 4: ++mSplineCase; break;
    case 5: return 1;
    default: {
        // The last two segments begin where the record two past the new
        // segment's start ends the path, or where the table holds no more
        // than them (the path's data need not end with a zero speed).
        const u32 seg = u32(mSplineSeg) + 1;
        PathRecord end;
        if (seg + 5 >= path_records() || (path_record(seg + 2, &end) && end.speed == 0)) mSplineCase = 4;
        break;
    }
    }
    ++mSplineSeg;
    return 0;
}

void Player::KeepWingTrails(const Vec3& offset) {
    const u16 yaw = rotation[1];
    const fx32 s = sin_of(yaw), c = cos_of(yaw);
    Vec3 at = back_joint(this);
    at.x += fmul(offset.x, c) + fmul(offset.z, s);
    at.y += offset.y;
    at.z += fmul(offset.z, c) - fmul(offset.x, s);
    const s16 axis[3] = {s16(rotation[0]), s16(yaw), s16(rotation[2])};
    mEffectHandle = dPa_c::SpawnOrMove(mEffectHandle, kTrailLeft, at.x, at.y, at.z, axis, nullptr);
    mEffectHandle2 = dPa_c::SpawnOrMove(mEffectHandle2, kTrailRight, at.x, at.y, at.z, axis, nullptr);
}

s32 Player::EndingDropIn() {
    if (mStep == 0) {
        mCapTimer = kEndingCapTimer;
        mFlightForm = 1;
        rotation[1] = motionAngle[1] = kFacingIn;
        position.x = position.z = 0;
        horzSpeed = 0;
        gravity = kDropGravity;
        if (!mAirborne) {
            anim_once(this, kAnimLand);
            mStep = 1;
        }
    } else if (anim_ended(this)) {
        if (const void* script = data_binding<const u8>("player.ending_script")) StartTarkoScript(script);
        else std::fprintf(stderr, "[player] the game's data has no ending script: the ending plays without it\n");
        NextEndingPhase();
        anim_once(this, kAnimRun);
        mPoseFlag = kPoseRun;
        mSkipBgResponse = 1;
        mBodyCylOn = 0;
        velocity.y = 0;
        gravity = 0;
        position.y = kFlightStartHeight;
    }
    AdvanceAnim();
    return 0;
}

s32 Player::EndingRun() {
    s32 ended = 0;
    if (mStep == 0) {
        mEventMessage = 0;
        if (anim_passes(this, kRunDustFirst)) {
            run_dust(this);
            voice(this, 0);
            mStep = 1;
        }
    } else {
        KeepWingTrails(Vec3{0, 0, 0});
        if (anim_passes(this, kRunDust2) || anim_passes(this, kRunDust3)) run_dust(this);
        if (anim_passes(this, kRunVoice2At)) voice(this, 2);
        if (anim_passes(this, kRunVoice4At)) voice(this, 4);
        mEventMessage -= kRunStep;
        if (anim_ended(this)) {
            NextEndingPhase();
            ended = 1;
        }
    }
    position.x = 0;
    position.z = mEventMessage;
    AdvanceAnim();
    return ended;
}

s32 Player::EndingFly() {
    if (mStep == 0) {
        anim_loop(this, kAnimFly);
        mPoseFlag = 0;
        StartSpline();
        mBodyLift = kFlightLift;
        mStep = 1;
    }
    if (mStep == 1) {
        Vec3 to;
        if (SplineStep(&to)) {
            mStep = 2;
        } else {
            const s64 dx = s64(to.x) - position.x, dy = s64(to.y) - position.y, dz = s64(to.z) - position.z;
            const fx32 across = fx32(Sqrt64(u64(dx * dx + dz * dz)));
            position = to;
            if (dx != 0 || dz != 0) {
                rotation[0] = u16(-cstd::atan2(fx32(dy), across));
                rotation[1] = u16(cstd::atan2(fx32(dx), fx32(dz)));
                StepAngleToward(&rotation[2], kRollTarget, kRollStep);
            } else {
                rotation[0] = 0;
                rotation[1] = kFacingStill;
            }
            KeepWingTrails(Vec3{0, 0, kTrailBehind});
        }
    }
    AdvanceAnim();
    return 0;
}
