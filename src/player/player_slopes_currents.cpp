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

constexpr fx32 U = kOne;

// The per-class constants of the sloped floors, by slope class 0..5.
struct SlopeClass {
    fx32 pull;
    fx32 keep;
    fx32 accel;
};
constexpr SlopeClass kSlopeClasses[6] = {
    {7 * U, 3768, 6963},   {5 * U, 3768, 0},      {5 * U, 3768, 0},
    {8 * U, 3932, 11059},  {10 * U, 4014, 21708}, {10 * U, 4014, 21708},
};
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
    static s32 said_for = -1;
    const s32 here = level();
    if (said_for == here) return;
    said_for = here;
    std::fprintf(stderr, "player: current class %d of level %d is outside the current tables; no current\n", cls,
                 here);
}

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (Player::IsInState(p, s)) return true;
    return false;
}

}  // namespace

void Player::ApplyFloorCurrent(Player* p) {
    Current c;
    if (p->mFloorKind != kFloorCurrentKind || !floor_path_current(p, &c)) return;
    const s32 cls = c.cls > 3 ? 1 : c.cls;
    const fx32 cp = cos_of(c.pitch);
    const Vec3 dir{mul(cp, sin_of(c.yaw)), sin_of(c.pitch), mul(cp, cos_of(c.yaw))};
    KeepCurrentParticle(p, dir);
    p->mEffectHandle3 = Sound::PlayLoopingAt(p->mEffectHandle3, 0, kCurrentSound, &p->cameraPosition.x, 0);
    if (p->mExtraBodyForm || p->mIsNoControl || IsInState(p, ST_FLY)) return;
    const s32* factors = data_binding<const s32>("player.current_factors");
    if (!factors) return;
    if (!p->mAirborne) {
        if (!in_any(p, {ST_WALK, ST_WAIT, ST_PUNCH, ST_SKID, ST_CRAWL, ST_CROUCH, ST_CARRY, ST_LOOK})) return;
        const fx32 carry = p->horzSpeed <= 0 ? kStillCurrent : mul(p->horzSpeed, factors[cls]);
        p->position.x += mul(sin_of(c.yaw), carry);
        p->position.z += mul(cos_of(c.yaw), carry);
    } else if (!IsInState(p, ST_FALL) && !IsInState(p, ST_CANNON)) {
        const u16 m = p->motionAngle[1];
        const fx32 vx = mul(sin_of(m), p->horzSpeed) + mul(sin_of(c.yaw), kAirCurrent);
        const fx32 vz = mul(cos_of(m), p->horzSpeed) + mul(cos_of(c.yaw), kAirCurrent);
        p->motionAngle[1] = u16(cstd::atan2(vx, vz));
        p->horzSpeed = horz_length(vx, vz);
    }
}

void Player::KeepCurrentParticle(Player* p, const Vec3& dir) {
    const fx32 x = p->position.x - dir.x * kParticleUpstream, y = p->position.y - dir.y * kParticleUpstream,
               z = p->position.z - dir.z * kParticleUpstream;
    p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, kCurrentParticle, x, y, z, nullptr, nullptr);
}

void Player::ApplyPathCurrent(Player* p, bool check_control) {
    if (p->mExtraBodyForm || (check_control && p->mIsNoControl)) return;
    if (IsInState(p, ST_SHELL_RIDE) || IsInState(p, ST_FREE_MOVE) || p->mFloorKind == kFloorCurrentKind) return;
    Current c;
    if (!floor_path_current(p, &c)) return;
    const auto speeds = data_table<const s32>("player.current_speeds");
    if (!speeds) return;
    const s32 index = c.cls + 1;
    if (index < 0 || u32(index) >= speeds.count) {
        refuse_current_class(c.cls);
        return;
    }
    const fx32 d = speeds[u32(index)] * U;
    p->position.y += mul(d, sin_of(c.pitch));
    const fx32 along = mul(d, cos_of(c.pitch));
    p->position.x += mul(along, sin_of(c.yaw));
    p->position.z += mul(along, cos_of(c.yaw));
}

s32 Player::EffectiveSlopeClass(const Player* p) {
    if (IsInState(p, ST_CRAWL) && p->mSlopeClass == 0 && p->mFloorNormal.y > 2048) return 2;
    return p->mSlopeClass;
}

fx32 Player::ScaleBySlipperiness(const Player* p, fx32 value) {
    switch (EffectiveSlopeClass(p)) {
    case 3: return mul(value, 1433);
    case 4:
    case 5: return mul(value, 409);
    default: return value;
    }
}

bool Player::FacesDownhill(const Player* p) { return AngleDiffAbs(p->rotation[1], u16(p->mFloorNormalYaw)) < 16385; }

bool Player::IsSlippingDownhill(Player* p) {
    if (!(p->mStateFlags & kFlagSteep)) return false;
    return EffectiveSlopeClass(p) == 5 || p->horzSpeed < 0 || FacesDownhill(p);
}

s32 Player::StartSlide(Player* p, u8 how) {
    if (IsInState(p, ST_DIVE_SLIDE) || IsInState(p, ST_SLOPE_SLIDE)) return 0;
    const bool slope = how == 3 ? FacesDownhill(p) : (how & 1) != 0;
    if (slope) {
        ChangeState(p, ST_SLOPE_SLIDE);
    } else {
        ChangeState(p, ST_DIVE_SLIDE);
        anim_once(p, 67);
    }
    return 1;
}

void Player::AccelerateOnSlope(Player* p) {
    const s32 ec = EffectiveSlopeClass(p);
    if (p->mMoveTimer && p->mSlopeClass == 0) return;
    if (!CheckThresholdByKind(ec, p->mFloorNormal.y)) return;
    const fx32 a = horz_length(p->mFloorNormal.x, p->mFloorNormal.z);
    fx32 f = p->horzSpeed - 19 * U;
    if (f < U) f = U;
    if (f > U + U / 2) f = U + U / 2;
    fx32 factor = slope_class(ec).accel;
    if (IsInState(p, ST_DEAD_HIT) || (IsInState(p, ST_SHELL_RIDE) && ec == 4)) factor = slope_class(0).accel;
    const fx32 g = mul(mul(f, factor), a);
    if (AngleDiffAbs(p->motionAngle[1], u16(p->mFloorNormalYaw)) < 0x4000) p->horzSpeed += g;
    else p->horzSpeed -= g;
}

s32 Player::SlideOnSlope(Player* p, fx32 min_speed) {
    if (p->mAirborne) return 1;
    if (p->horzSpeed == 0 && p->mFloorNormal.y == 0) return 0;
    const s32 ec = EffectiveSlopeClass(p);
    const SlopeClass& k = slope_class(ec);
    const s32 m = stick();
    fx32 s = 0, c = 0;
    if (m >= 512) {
        const u16 d = u16(p->mDesiredYaw - s16(p->motionAngle[1]));
        s = sin_of(d);
        c = cos_of(d);
    }
    const fx32 keep = k.keep + mul(mul(c, 82), m);
    const fx32 a = horz_length(p->mFloorNormal.x, p->mFloorNormal.z);
    const fx32 pull = mul(k.pull, a);
    fx32 px = mul(pull, sin_of(u16(p->mFloorNormalYaw))), pz = mul(pull, cos_of(u16(p->mFloorNormalYaw)));
    if (ec == 5 && analog()) {
        if (abs32(s) < 256) s = 0;
        const s32 rate = m < 1024 ? 100 : m < 2048 ? 200 : m < 3072 ? 400 : 768;
        p->mTurnRate = s16(mul(s, rate));
    } else {
        p->mTurnRate = s16(mul(s, ec == 5 ? 544 : 256));
    }
    if ((p->mBgContacts & kBgWall) && !(p->mStateFlags & kFlagSteep) && p->horzSpeed <= kWallSlideSpeed) {
        dBgCh_Lin line;
        const Vec3 from{p->position.x, p->position.y + kSlideProbeRaise, p->position.z};
        const Vec3 to = ahead(from, u16(p->mFloorNormalYaw), kSlideProbeReach);
        dBgCh_Lin::SetLine(&line, &from, &to, p);
        if (dBgCh_Lin::Check(&line)) px = pz = 0;
    }
    const u16 motion = p->motionAngle[1];
    const fx32 vx = mul(mul(sin_of(motion), p->horzSpeed) + px, keep);
    const fx32 vz = mul(mul(cos_of(motion), p->horzSpeed) + pz, keep);
    p->motionAngle[1] = u16(cstd::atan2(vx, vz));
    fx32 speed = horz_length(vx, vz);
    p->horzSpeed = speed > kSlideSpeedCap ? kSlideSpeedCap : speed;
    p->motionAngle[1] = u16(p->motionAngle[1] + p->mTurnRate);
    u16 target = p->motionAngle[1];
    if (AngleDiffAbs(p->rotation[1], target) > 0x4000) target = u16(target + 0x8000);
    ApproachAngle(&p->rotation[1], target, 8, 0x4000, 16);
    if (abs32(p->horzSpeed) >= min_speed) return 1;
    if (!CheckThresholdByKind(ec, p->mFloorNormal.y)) {
        p->horzSpeed = 0;
        return 0;
    }
    if (p->mOnSteepFloor) p->horzSpeed = min_speed;
    return 1;
}

fx32 Player::FloorPitchAlong(Player* p, u16 yaw_offset) {
    const u16 yaw = u16(p->rotation[1] + yaw_offset);
    fx32 h[2];
    for (int i = 0; i < 2; ++i) {
        const Vec3 at = ahead(p->position, yaw, i == 0 ? kPitchProbeStep : -kPitchProbeStep, kPitchProbeRaise);
        dBgCh_Gnd g;
        dBgCh_Gnd::SetPos(&g, &at, p);
        h[i] = dBgCh_Gnd::Check(&g) ? g.height : p->position.y;
    }
    return cstd::atan2(h[0] - h[1], kPitchProbeSpan);
}

void Player::TiltOnSlope(Player* p, bool by_speed) {
    if (p->mAirborne || p->mFloorNormal.y == 0) return;
    const fx32 cp = cos_of(u16(FloorPitchAlong(p, 0)));
    const fx32 nx = p->mFloorNormal.x, nz = p->mFloorNormal.z;
    auto vertical_angle = [&](u16 yaw) {
        const fx32 along = mul(nx, sin_of(yaw)) + mul(nz, cos_of(yaw));
        return s32(s16(cstd::atan2(along, cp)));
    };
    s32 pitch = vertical_angle(p->rotation[1]);
    s32 roll = vertical_angle(u16(p->rotation[1] - 0x4000));
    if (by_speed) {
        const fx32 scale = div_or_zero(s64(p->horzSpeed) * kOne, ScaleByCharacter(p, kTiltSpeed));
        pitch = mul(pitch, scale);
        roll = mul(roll, scale);
    }
    p->rotation[0] = u16(pitch);
    p->rotation[2] = u16(roll);
}

s32 Player::SlopeKeepFactor(s32 slope_class_) { return slope_class(slope_class_).keep; }
fx32 Player::SlopePull(s32 slope_class_) { return slope_class(slope_class_).pull; }
