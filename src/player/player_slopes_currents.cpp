// The floor currents, and the helpers the walking and
// sliding states use on sloped floors: the slope acceleration, the slide, the
// slipperiness scale, the downhill tests, the slide start and the body tilt.
#include <cstdio>

#include "src/collision/bg_check.h"
#include "src/framework/bg_actor.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Each frame UpdatePosition lets the floor's currents shift the position, or in the air bend
// motionAngle[1] and horzSpeed, and then hands over to Move. The slope helpers change the same
// speed and angle pair, so a slope or slide step must run before the move to count in that frame.
// Their constants come from one table, looked up by the class EffectiveSlopeClass returns, and
// mFloorNormalYaw serves as the downhill direction. Values are fixed point with 4096 as 1.0;
// angles are 16-bit, so 0x4000 is a quarter turn.
constexpr fx32 U = kOne;

// The per-class constants of the sloped floors, by slope class 0..5.
struct SlopeClass {
    // pull is a speed added per call, while keep and accel are factors: a keep of 3768 leaves
    // about 92% of the speed, and an accel of 6963 is about 1.7.
    fx32 pull;
    fx32 keep;
    fx32 accel;
};
constexpr SlopeClass kSlopeClasses[6] = {
    {7 * U, 3768, 6963},   {5 * U, 3768, 0},      {5 * U, 3768, 0},
    {8 * U, 3932, 11059},  {10 * U, 4014, 21708}, {10 * U, 4014, 21708},
};
// A class outside 0..5 falls back to entry 0, so callers need no range check.
const SlopeClass& slope_class(s32 c) { return kSlopeClasses[c >= 0 && c <= 5 ? c : 0]; }

constexpr fx32 kStillCurrent = 8 * U, kAirCurrent = 10240;  // 8.0, 2.5
constexpr fx32 kParticleUpstream = 700;
constexpr u32 kCurrentParticle = 231, kCurrentSound = 144;
constexpr u8 kFloorCurrentKind = 11;
constexpr u8 kPathNone = 255;
constexpr fx32 kSlideSpeedCap = 100 * U, kWallSlideSpeed = 16 * U;
constexpr fx32 kSlideProbeReach = 70 * U, kSlideProbeRaise = 50 * U;
constexpr fx32 kPitchProbeRaise = 100 * U, kPitchProbeStep = 5 * U, kPitchProbeSpan = 10 * U;
constexpr fx32 kTiltSpeed = 40 * U;

s32 abs32(s32 v) { return v < 0 ? -v : v; }
// The squares are widened to 64 bits because they overflow 32 at ordinary distances. The root is
// back in fixed point: 3.0 and 4.0 give 5.0.
fx32 horz_length(fx32 x, fx32 z) { return fx32(Sqrt64(u64(s64(x) * x) + u64(s64(z) * z))); }

// The first segment of the floor's path: its yaw, pitch and the path's class
// byte; false without a path of two points.
struct Current {
    u16 yaw;
    u16 pitch;
    s32 cls;
};
bool floor_path_current(const Player* p, Current* out) {
    if (p->mFloorPath < 0 || p->mFloorPath >= kPathNone) return false;
    PathPtr path{level_path_record(u32(p->mFloorPath))};
    if (!path.path || PathPtr::NumPoints(&path) < 2) return false;
    Vec3 a, b;
    if (!PathPtr::GetPoint(&path, &a, 0) || !PathPtr::GetPoint(&path, &b, 1)) return false;
    const fx32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    out->yaw = u16(cstd::atan2(dx, dz));
    out->pitch = u16(cstd::atan2(dy, horz_length(dx, dz)));
    out->cls = PathPtr::Param(&path);
    return true;
}

// A class the current table has no entry for: no current, said once a level.
void refuse_current_class(s32 cls) {
    // Only the last reported level is remembered, so going to another bad level and back prints
    // again.
    static s32 said_for = -1;
    const s32 here = level();
    if (said_for == here) return;
    said_for = here;
    std::fprintf(stderr, "player: current class %d of level %d is outside the current tables; no current\n", cls,
                 here);
}

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (p->IsInState(s)) return true;
    return false;
}

}  // namespace

void Player::ApplyFloorCurrent() {
    Current c;
    if (mFloorKind != kFloorCurrentKind || !floor_path_current(this, &c)) return;
    // Classes above 3 share factor 1: class 3 reads factors[3], class 5 reads factors[1].
    const s32 cls = c.cls > 3 ? 1 : c.cls;
    const fx32 cp = cos_of(c.pitch);
    const Vec3 dir{mul(cp, sin_of(c.yaw)), sin_of(c.pitch), mul(cp, cos_of(c.yaw))};
    KeepCurrentParticle(dir);
    mEffectHandle3 = Sound::PlayLoopingAt(mEffectHandle3, 0, kCurrentSound, &cameraPosition.x, 0);
    // The particle and the sound are refreshed before this test, so they go on for a player the
    // current does not move.
    if (mExtraBodyForm || mIsNoControl || IsInState(ST_FLY)) return;
    const s32* factors = data_binding<const s32>("player.current_factors");
    if (!factors) return;
    if (!mAirborne) {
        if (!in_any(this, {ST_WALK, ST_WAIT, ST_PUNCH, ST_SKID, ST_CRAWL, ST_CROUCH, ST_CARRY, ST_LOOK})) return;
        // On the ground the current moves the position and leaves horzSpeed alone, so the push
        // does not build up. A player standing still or moving backwards gets the fixed 8.0.
        const fx32 carry = horzSpeed <= 0 ? kStillCurrent : mul(horzSpeed, factors[cls]);
        position.x += mul(sin_of(c.yaw), carry);
        position.z += mul(cos_of(c.yaw), carry);
    } else if (!IsInState(ST_FALL) && !IsInState(ST_CANNON)) {
        const u16 m = motionAngle[1];
        // In the air the push is added to the velocity itself and does build up: a speed of 10.0
        // along the current becomes 12.5, then 15.0 on the next call.
        const fx32 vx = mul(sin_of(m), horzSpeed) + mul(sin_of(c.yaw), kAirCurrent);
        const fx32 vz = mul(cos_of(m), horzSpeed) + mul(cos_of(c.yaw), kAirCurrent);
        motionAngle[1] = u16(cstd::atan2(vx, vz));
        horzSpeed = horz_length(vx, vz);
    }
}

void Player::KeepCurrentParticle(const Vec3& dir) {
    // dir is a fixed-point unit vector, so the plain integer product is already 700.0 units; mul
    // would shrink it by 4096.
    const fx32 x = position.x - dir.x * kParticleUpstream, y = position.y - dir.y * kParticleUpstream,
               z = position.z - dir.z * kParticleUpstream;
    mEffectHandle2 = dPa_c::SpawnOrMove(mEffectHandle2, kCurrentParticle, x, y, z, nullptr, nullptr);
}

void Player::ApplyPathCurrent(bool check_control) {
    if (mExtraBodyForm || (check_control && mIsNoControl)) return;
    if (IsInState(ST_SHELL_RIDE) || IsInState(ST_FREE_MOVE) || mFloorKind == kFloorCurrentKind) return;
    Current c;
    if (!floor_path_current(this, &c)) return;
    const auto speeds = data_table<const s32>("player.current_speeds");
    if (!speeds) return;
    // The table is shifted by one: class 0 reads entry 1. Entries are whole units, scaled by U
    // below.
    const s32 index = c.cls + 1;
    if (index < 0 || u32(index) >= speeds.count) {
        refuse_current_class(c.cls);
        return;
    }
    const fx32 d = speeds[u32(index)] * U;
    position.y += mul(d, sin_of(c.pitch));
    const fx32 along = mul(d, cos_of(c.pitch));
    position.x += mul(along, sin_of(c.yaw));
    position.z += mul(along, cos_of(c.yaw));
}

s32 Player::EffectiveSlopeClass() const {
    // Crawling on a class 0 floor counts as class 2, whose accel is 0, so AccelerateOnSlope leaves
    // a crawler's speed unchanged.
    if (IsInState(ST_CRAWL) && mSlopeClass == 0 && mFloorNormal.y > 2048) return 2;
    return mSlopeClass;
}

// Class 3 leaves about 35% of the value, classes 4 and 5 about 10%.
fx32 Player::ScaleBySlipperiness(fx32 value) const {
    switch (EffectiveSlopeClass()) {
    case 3: return mul(value, 1433);
    case 4:
    case 5: return mul(value, 409);
    default: return value;
    }
}

// The limit includes exactly 0x4000, so facing straight across the slope counts as downhill.
bool Player::FacesDownhill() const { return AngleDiffAbs(rotation[1], u16(mFloorNormalYaw)) < 16385; }

bool Player::IsSlippingDownhill() {
    if (!(mStateFlags & kFlagSteep)) return false;
    return EffectiveSlopeClass() == 5 || horzSpeed < 0 || FacesDownhill();
}

s32 Player::StartSlide(u8 how) {
    if (IsInState(ST_DIVE_SLIDE) || IsInState(ST_SLOPE_SLIDE)) return 0;
    // 3 decides by facing; otherwise the low bit does, so 1 gives the slope slide and 0 or 2 the
    // dive slide.
    const bool slope = how == 3 ? FacesDownhill() : (how & 1) != 0;
    if (slope) {
        ChangeState(ST_SLOPE_SLIDE);
    } else {
        ChangeState(ST_DIVE_SLIDE);
        anim_once(this, 67);
    }
    return 1;
}

void Player::AccelerateOnSlope() {
    const s32 ec = EffectiveSlopeClass();
    if (mMoveTimer && mSlopeClass == 0) return;
    if (!CheckThresholdByKind(ec, mFloorNormal.y)) return;
    const fx32 a = horz_length(mFloorNormal.x, mFloorNormal.z);
    // The speed term is held between 1.0 and 1.5, and only speeds from 20.0 to 20.5 fall between.
    // At speed 10.0 on class 5, with a horizontal normal of 0.5, the gain is 1.0 * 5.3 * 0.5,
    // about 2.65 per call.
    fx32 f = horzSpeed - 19 * U;
    if (f < U) f = U;
    if (f > U + U / 2) f = U + U / 2;
    fx32 factor = slope_class(ec).accel;
    if (IsInState(ST_DEAD_HIT) || (IsInState(ST_SHELL_RIDE) && ec == 4)) factor = slope_class(0).accel;
    const fx32 g = mul(mul(f, factor), a);
    if (AngleDiffAbs(motionAngle[1], u16(mFloorNormalYaw)) < 0x4000) horzSpeed += g;
    else horzSpeed -= g;
}

// Returns 1 while the slide goes on and 0 once it has stopped. In the air it changes nothing and
// returns 1.
s32 Player::SlideOnSlope(fx32 min_speed) {
    if (mAirborne) return 1;
    if (horzSpeed == 0 && mFloorNormal.y == 0) return 0;
    const s32 ec = EffectiveSlopeClass();
    const SlopeClass& k = slope_class(ec);
    const s32 m = stick();
    fx32 s = 0, c = 0;
    if (m >= 512) {
        const u16 d = u16(mDesiredYaw - s16(motionAngle[1]));
        s = sin_of(d);
        c = cos_of(d);
    }
    // Stick along the motion keeps more speed, against it less. At a stick value of 4096 straight
    // along, class 5 gets 4014 + 82 = 4096, so nothing is lost and only the speed cap limits the
    // slide.
    const fx32 keep = k.keep + mul(mul(c, 82), m);
    const fx32 a = horz_length(mFloorNormal.x, mFloorNormal.z);
    const fx32 pull = mul(k.pull, a);
    fx32 px = mul(pull, sin_of(u16(mFloorNormalYaw))), pz = mul(pull, cos_of(u16(mFloorNormalYaw)));
    if (ec == 5 && analog()) {
        if (abs32(s) < 256) s = 0;
        // The rate is the turn per call for a fully sideways stick: a stick value of 2500 turns
        // 400 units, about 2.2 degrees.
        const s32 rate = m < 1024 ? 100 : m < 2048 ? 200 : m < 3072 ? 400 : 768;
        mTurnRate = s16(mul(s, rate));
    } else {
        mTurnRate = s16(mul(s, ec == 5 ? 544 : 256));
    }
    // A slow slide touching a wall probes downhill for it. On a hit the pull is dropped, as it
    // would otherwise keep feeding speed into the wall and the slide could not die down.
    if ((mBgContacts & kBgWall) && !(mStateFlags & kFlagSteep) && horzSpeed <= kWallSlideSpeed) {
        dBgCh_Lin line;
        const Vec3 from{position.x, position.y + kSlideProbeRaise, position.z};
        const Vec3 to = ahead(from, u16(mFloorNormalYaw), kSlideProbeReach);
        dBgCh_Lin::SetLine(&line, &from, &to, this);
        if (dBgCh_Lin::Check(&line)) px = pz = 0;
    }
    const u16 motion = motionAngle[1];
    // Pull is added before keep is applied, so the speed settles: class 0 with a horizontal normal
    // of 0.5 pulls 3.5 and levels out near 40.0 without the stick.
    const fx32 vx = mul(mul(sin_of(motion), horzSpeed) + px, keep);
    const fx32 vz = mul(mul(cos_of(motion), horzSpeed) + pz, keep);
    motionAngle[1] = u16(cstd::atan2(vx, vz));
    fx32 speed = horz_length(vx, vz);
    horzSpeed = speed > kSlideSpeedCap ? kSlideSpeedCap : speed;
    motionAngle[1] = u16(motionAngle[1] + mTurnRate);
    u16 target = motionAngle[1];
    // When the motion is over a quarter turn from the facing, the body lines up with its reverse,
    // so a player sliding backwards is not spun round.
    if (AngleDiffAbs(rotation[1], target) > 0x4000) target = u16(target + 0x8000);
    ApproachAngle(&rotation[1], target, 8, 0x4000, 16);
    if (abs32(horzSpeed) >= min_speed) return 1;
    // Below min_speed the slide ends only if this floor fails the threshold; otherwise it goes on,
    // raised to min_speed on a steep floor.
    if (!CheckThresholdByKind(ec, mFloorNormal.y)) {
        horzSpeed = 0;
        return 0;
    }
    if (mOnSteepFloor) horzSpeed = min_speed;
    return 1;
}

// Compares the floor 5.0 ahead with the floor 5.0 behind; a probe that finds no floor uses the
// player's own height. Ground rising 10.0 between them gives 45 degrees, 0x2000.
fx32 Player::FloorPitchAlong(u16 yaw_offset) {
    const u16 yaw = u16(rotation[1] + yaw_offset);
    fx32 h[2];
    for (int i = 0; i < 2; ++i) {
        const Vec3 at = ahead(position, yaw, i == 0 ? kPitchProbeStep : -kPitchProbeStep, kPitchProbeRaise);
        dBgCh_Gnd g;
        dBgCh_Gnd::SetPos(&g, &at, this);
        h[i] = dBgCh_Gnd::Check(&g) ? g.height : position.y;
    }
    return cstd::atan2(h[0] - h[1], kPitchProbeSpan);
}

void Player::TiltOnSlope(bool by_speed) {
    if (mAirborne || mFloorNormal.y == 0) return;
    const fx32 cp = cos_of(u16(FloorPitchAlong(0)));
    const fx32 nx = mFloorNormal.x, nz = mFloorNormal.z;
    auto vertical_angle = [&](u16 yaw) {
        const fx32 along = mul(nx, sin_of(yaw)) + mul(nz, cos_of(yaw));
        // The s16 cast keeps the angle signed, so a small negative tilt scales by speed as a small
        // number and not as nearly a full turn.
        return s32(s16(cstd::atan2(along, cp)));
    };
    s32 pitch = vertical_angle(rotation[1]);
    s32 roll = vertical_angle(u16(rotation[1] - 0x4000));
    if (by_speed) {
        const fx32 scale = div_or_zero(s64(horzSpeed) * kOne, ScaleByCharacter(kTiltSpeed));
        pitch = mul(pitch, scale);
        roll = mul(roll, scale);
    }
    rotation[0] = u16(pitch);
    rotation[2] = u16(roll);
}

// Both getters take the class as given; the crawl rule of EffectiveSlopeClass applies only if the
// caller has used it.
s32 Player::SlopeKeepFactor(s32 slope_class_) { return slope_class(slope_class_).keep; }
fx32 Player::SlopePull(s32 slope_class_) { return slope_class(slope_class_).pull; }

// The frame's move: the currents, then the framework's move, slower on
// sloped ground.
void Player::UpdatePosition() {
    if (!mIsNoControl) ApplyFloorCurrent();
    if ((mBgContacts & kBgGround) || mInWater) ApplyPathCurrent(true);
    // On a pole the currents above have still acted, but the move and the swim clamp are skipped.
    if (mPoleNode) return;
    if (!mAirborne) {
        // The slope slowdown holds for this move only: 20.0 on a normal.y of 0.8 moves at 16.0.
        // Without the restore it would compound every frame.
        const fx32 speed = horzSpeed;
        horzSpeed = player_fx_mul(speed, mFloorNormal.y);
        Move(nullptr);
        horzSpeed = speed;
    } else {
        Move(nullptr);
    }
    ClampSwimToSurface();
}
