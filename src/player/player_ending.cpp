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

void run_dust(Player* p) { Player::LandingDust(p); }

}  // namespace

s32 Player::RunEndingPhase(Player* p) {
    switch (p->mPhase) {
    case 0: EndingDropIn(p); break;
    case 1:
        if (EndingRun(p)) EndingFly(p);
        break;
    default: EndingFly(p); break;
    }
    return 1;
}

void Player::NextEndingPhase(Player* p) {
    ++p->mPhase;
    p->mStep = 0;
    p->mSubStep = 0;
}

void Player::StartSpline(Player* p) {
    p->mSplineSeg = 0;
    p->mSplineT = 0;
    p->mSplineCase = 1;
}

void Player::SplineWeights(const Player* p, fx32 w[4]) {
    const fx32 t = p->mSplineT;
    switch (p->mSplineCase) {
    case 1: first_segment(t, w); break;
    case 2: second_segment(t, w); break;
    case 4: mirrored(second_segment, t, w); break;
    case 5: mirrored(first_segment, t, w); break;
    default: interior_segment(t, w); break;
    }
}

s32 Player::SplineStep(Player* p, Vec3* point) {
    // A segment whose four points are not all in the table ends the path (a
    // table without a terminating record stops at its end).
    PathRecord r[4];
    for (u32 i = 0; i < 4; ++i)
        if (!path_record(u32(p->mSplineSeg) + i, &r[i])) return 1;
    fx32 w[4];
    SplineWeights(p, w);
    s32 sum[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) sum[k] += w[i] * r[i].xyz[k];
    *point = Vec3{sum[0], sum[1], sum[2]};
    // A path that runs backwards stops at the word's smallest value.
    const s32 t = s32(p->mSplineT) + r[0].speed / kSpeedDivisor;
    p->mSplineT = s16(t < -0x8000 ? -0x8000 : t);
    if (t <= 4095) return 0;
    p->mSplineT = s16(t - 4096);
    switch (p->mSplineCase) {
    case 1:
    case 2:
    case 4: ++p->mSplineCase; break;
    case 5: return 1;
    default: {
        // The last two segments begin where the record two past the new
        // segment's start ends the path, or where the table holds no more
        // than them (the path's data need not end with a zero speed).
        const u32 seg = u32(p->mSplineSeg) + 1;
        PathRecord end;
        if (seg + 5 >= path_records() || (path_record(seg + 2, &end) && end.speed == 0)) p->mSplineCase = 4;
        break;
    }
    }
    ++p->mSplineSeg;
    return 0;
}

void Player::KeepWingTrails(Player* p, const Vec3& offset) {
    const u16 yaw = p->rotation[1];
    const fx32 s = sin_of(yaw), c = cos_of(yaw);
    Vec3 at = back_joint(p);
    at.x += fmul(offset.x, c) + fmul(offset.z, s);
    at.y += offset.y;
    at.z += fmul(offset.z, c) - fmul(offset.x, s);
    const s16 axis[3] = {s16(p->rotation[0]), s16(yaw), s16(p->rotation[2])};
    p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, kTrailLeft, at.x, at.y, at.z, axis, nullptr);
    p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, kTrailRight, at.x, at.y, at.z, axis, nullptr);
}

s32 Player::EndingDropIn(Player* p) {
    if (p->mStep == 0) {
        p->mCapTimer = kEndingCapTimer;
        p->mFlightForm = 1;
        p->rotation[1] = p->motionAngle[1] = kFacingIn;
        p->position.x = p->position.z = 0;
        p->horzSpeed = 0;
        p->gravity = kDropGravity;
        if (!p->mAirborne) {
            anim_once(p, kAnimLand);
            p->mStep = 1;
        }
    } else if (anim_ended(p)) {
        if (const void* script = data_binding<const u8>("player.ending_script")) StartTarkoScript(script);
        else std::fprintf(stderr, "[player] the game's data has no ending script: the ending plays without it\n");
        NextEndingPhase(p);
        anim_once(p, kAnimRun);
        p->mPoseFlag = kPoseRun;
        p->mSkipBgResponse = 1;
        p->mBodyCylOn = 0;
        p->velocity.y = 0;
        p->gravity = 0;
        p->position.y = kFlightStartHeight;
    }
    AdvanceAnim(p);
    return 0;
}

s32 Player::EndingRun(Player* p) {
    s32 ended = 0;
    if (p->mStep == 0) {
        p->mEventMessage = 0;
        if (anim_passes(p, kRunDustFirst)) {
            run_dust(p);
            voice(p, 0);
            p->mStep = 1;
        }
    } else {
        KeepWingTrails(p, Vec3{0, 0, 0});
        if (anim_passes(p, kRunDust2) || anim_passes(p, kRunDust3)) run_dust(p);
        if (anim_passes(p, kRunVoice2At)) voice(p, 2);
        if (anim_passes(p, kRunVoice4At)) voice(p, 4);
        p->mEventMessage -= kRunStep;
        if (anim_ended(p)) {
            NextEndingPhase(p);
            ended = 1;
        }
    }
    p->position.x = 0;
    p->position.z = p->mEventMessage;
    AdvanceAnim(p);
    return ended;
}

s32 Player::EndingFly(Player* p) {
    if (p->mStep == 0) {
        anim_loop(p, kAnimFly);
        p->mPoseFlag = 0;
        StartSpline(p);
        p->mBodyLift = kFlightLift;
        p->mStep = 1;
    }
    if (p->mStep == 1) {
        Vec3 to;
        if (SplineStep(p, &to)) {
            p->mStep = 2;
        } else {
            const s64 dx = s64(to.x) - p->position.x, dy = s64(to.y) - p->position.y, dz = s64(to.z) - p->position.z;
            const fx32 across = fx32(Sqrt64(u64(dx * dx + dz * dz)));
            p->position = to;
            if (dx != 0 || dz != 0) {
                p->rotation[0] = u16(-cstd::atan2(fx32(dy), across));
                p->rotation[1] = u16(cstd::atan2(fx32(dx), fx32(dz)));
                StepAngleToward(&p->rotation[2], kRollTarget, kRollStep);
            } else {
                p->rotation[0] = 0;
                p->rotation[1] = kFacingStill;
            }
            KeepWingTrails(p, Vec3{0, 0, kTrailBehind});
        }
    }
    AdvanceAnim(p);
    return 0;
}
