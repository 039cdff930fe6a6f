// What walls and ceilings do to the player: the wall response of the
// background check (the bump, the bounce back, the wall-kick start and the
// push), the ceiling-hang probe of a rising jump, and the probes of the
// hanging states.
#include "hosting/seats/slots.h"
#include "src/collision/bg_check.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr s32 kAlongWall = 0x5FFF;  // a motion this close to the wall's yaw runs along it
constexpr fx32 kSteepBumpKeep = 3584, kSteepBumpLeast = 4 * U;
constexpr fx32 kBumpSpeed = 16 * U, kBounceSpeed = 10 * U;
constexpr u32 kBumpSound = 19, kBumpParticle = 200;
constexpr fx32 kBumpParticleUp = 50 * U, kBumpParticleOut = 40 * U;
constexpr u8 kBumpStepAir = 34, kBumpStepGround = 32;
constexpr u8 kHurtResultFlash = 2;  // the hurt's result byte: blink at its end
constexpr fx32 kKickSpeed = 12 * U, kKickBounce = -18 * U;
constexpr fx32 kPushProbe = 80 * U, kPushProbeUp = 50 * U;
constexpr s32 kPushStraight = 5460;  // 30 degrees
constexpr u8 kPushMode2 = 2;
constexpr fx32 kHangFrom = 100 * U, kHangTo = 150 * U, kHangToHolding = 200 * U;
constexpr fx32 kHangReach = 140 * U, kHangReachHolding = 180 * U, kHangBelow = 120 * U;
constexpr u32 kHangCeilingKind = 3;
constexpr fx32 kLedgeDropBelow = 10 * U, kLedgeDropNear = 32 * U, kLedgeDropFar = 96 * U, kLedgeDropDown = 128 * U;
constexpr fx32 kLetGoDown = 100 * U, kLetGoBack = 64 * U, kLetGoDownGiant = 300 * U, kLetGoBackGiant = 272 * U;
constexpr fx32 kLetGoSpeed = -8 * U;
constexpr fx32 kBehind = 32 * U;
constexpr u16 kWarpPipeProfile = 298;
constexpr u8 kCannonShot = 2;

bool line_hits(dBgCh_Lin& line, const Vec3& from, const Vec3& to, Player* p) {
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    return dBgCh_Lin::Check(&line) != 0;
}

bool bump_state(const Player* p) {
    for (PlayerStateId s : {ST_DIVE, ST_DIVE_SLIDE, ST_SLOPE_SLIDE, ST_LONG_JUMP, ST_FLY})
        if (Player::IsInState(p, s)) return true;
    return Player::IsInState(p, ST_CANNON) && p->mStep == kCannonShot;
}

}  // namespace

bool Player::ProbeWallAhead(Player* p, fx32 distance, fx32 height) {
    dBgCh_Lin line;
    const Vec3 from{p->position.x, p->position.y + height, p->position.z};
    return line_hits(line, from, ahead(from, p->rotation[1], distance), p) && line.info.normal.y == 0;
}

void Player::OnWallContact(Player* p) {
    if (p->mInWater || p->mAltForm || p->mWallNormal.y != 0 || p->mPoleNode || p->mHurtReact) return;
    const u16 w = u16(cstd::atan2(p->mWallNormal.x, p->mWallNormal.z));
    if (AngleDiffAbs(p->motionAngle[1], w) <= kAlongWall) return;
    if (WallBump(p, w)) return;
    if (p->mHeldObj || p->mTarget) return;
    if (!TryWallKickStart(p, w)) TryWallPush(p, w);
}

s32 Player::WallBump(Player* p, u16 w) {
    if (p->mSlopeClass == 5) {
        p->motionAngle[1] = u16(2 * w - 0x8000 - p->motionAngle[1]);
        const fx32 kept = mul(p->horzSpeed, kSteepBumpKeep);
        p->horzSpeed = kept < kSteepBumpLeast ? kSteepBumpLeast : kept;
        return 1;
    }
    if (!bump_state(p) || p->mIsNoControl || p->horzSpeed <= kBumpSpeed) return 0;
    if (IsInState(p, ST_CANNON)) {
        if (dActor_c* owner = p->mWallCheck.sphere.wall.owner)
            slot_call<slot::OnHitByCannonBlastedChar>(owner, p);
    }
    BumpWall(p, w);
    return 1;
}

// The hurt's result byte with bit 1 gives the invincible blink at the hurt's
// end; the bounce back asks for it without a damaging hit.
void Player::HurtFlash(Player* p) { p->mEventFlag |= kHurtResultFlash; }

void Player::BumpWall(Player* p, u16 w) {
    sound(p, kBumpSound);
    p->rotation[0] = p->rotation[2] = 0;
    p->horzSpeed = kBounceSpeed;
    p->rotation[1] = u16(2 * w - p->motionAngle[1]);
    p->motionAngle[1] = u16(p->rotation[1] + 0x8000);
    p->mStep = p->mAirborne ? kBumpStepAir : kBumpStepGround;
    ChangeState(p, ST_HURT);
    const Vec3 at = ahead(p->position, u16(w + 0x8000), kBumpParticleOut, kBumpParticleUp);
    const s16 along_wall[3] = {s16(sin_of(w)), 0, s16(cos_of(w))};
    dPa_c::SpawnOrMove(0, kBumpParticle, at.x, at.y, at.z, along_wall, nullptr);
    HurtFlash(p);
}

s32 Player::TryWallKickStart(Player* p, u16 w) {
    if (!p->mAirborne || (p->mStateFlags & kStateFlagJump) || IsInState(p, ST_CEILING_HANG) || p->mGiantForm ||
        IsInState(p, ST_FLY) || p->mCarrier || p->mInWater || AngleDiffAbs(p->motionAngle[1], w) <= kAlongWall ||
        IsInState(p, ST_WATER_JUMP) || p->mHurtReact || p->mIsNoControl || p->horzSpeed < kKickSpeed ||
        p->velocity.y > 0)
        return 0;
    p->rotation[1] = u16(w - 0x8000);
    p->mWallKickYaw = s16(2 * w - p->motionAngle[1]);
    p->motionAngle[1] = u16(w - 0x8000);
    if (CurrentCharacter(p) == kPello) {
        if (ProbeWallAhead(p, 60 * U, 120 * U)) ChangeState(p, ST_WALL_SLIDE);
    } else if (ProbeWallAhead(p, 100 * U, 150 * U)) {
        p->horzSpeed = kKickBounce;
        ChangeState(p, ST_FALL);
    } else {
        p->horzSpeed = 0;
    }
    return 1;
}

s32 Player::TryWallPush(Player* p, u16 w) {
    if (p->mAirborne) return 0;
    if (IsSlippingDownhill(p)) return StartSlide(p, 3);
    const bool pushing = IsInState(p, ST_PUSH);
    if (!IsInState(p, ST_WALK) && !pushing) return 0;
    if (!ProbeWallAhead(p, kPushProbe, kPushProbeUp)) return 0;
    const u16 into = u16(w + 0x8000), stick_yaw = u16(p->mDesiredYaw);
    const s32 off = AngleDiffAbs(stick_yaw, into);
    if (off >= 0x4000) return 0;
    u8 mode;
    if (off > kPushStraight) {
        mode = u16(stick_yaw - p->rotation[1]) == w ? 1 : 0;
    } else {
        if (stick() == 0) return 0;
        mode = kPushMode2;
    }
    if (pushing && (p->mStep == kPushMode2) != (mode == kPushMode2)) mode = p->mStep;
    p->rotation[1] = u16(w - 0x8000);
    p->mStep = mode;
    if (!pushing) ChangeState(p, ST_PUSH);
    return 1;
}

void Player::CheckCeilingHang(Player* p) {
    if (!p->mAirborne || !p->mJumped || p->velocity.y <= 0 || p->mInWater || IsInState(p, ST_CEILING_HANG) ||
        p->mGiantForm || p->mHurtReact || p->mIsNoControl)
        return;
    const bool holding = CurrentCharacter(p) == kBrusk && p->mHeldObj;
    dBgCh_Lin line;
    const Vec3 from{p->position.x, p->position.y + kHangFrom, p->position.z};
    const Vec3 to{p->position.x, p->position.y + (holding ? kHangToHolding : kHangTo), p->position.z};
    if (!line_hits(line, from, to, p)) return;
    if (line.info.clps.GetField19() == kHangCeilingKind && !p->mHeldObj) {
        ChangeState(p, ST_CEILING_HANG);
        p->position.y = line.hitPoint.y - kHangBelow;
        return;
    }
    if (s64(line.hitPoint.y) - p->position.y > (holding ? kHangReachHolding : kHangReach)) return;
    p->mBgContacts |= kBgCeilingHang;
    p->velocity.y = -U;
    if (dBgW* mesh = line.info.mesh.get()) {
        if (BgTouchCallback* touch = mesh->GetTouchCallback()) touch(mesh, mesh->owner, p);
    }
}

s32 Player::DropFromLedge(Player* p) {
    if (p->mWait == 0 && (p->mBgContacts & kBgWall) && (p->mBgContacts & kBgGround) &&
        p->mWallCheck.sphere.floor.owner) {
        LetGoOfLedge(p);
        return 1;
    }
    const u16 back = u16(p->rotation[1] + 0x8000);
    const Vec3 base{p->position.x, p->position.y - kLedgeDropBelow, p->position.z};
    dBgCh_Lin line;
    if (!line_hits(line, ahead(base, back, kLedgeDropNear), ahead(base, back, kLedgeDropFar), p)) return 0;
    p->position = ahead(p->position, back, kLedgeDropFar, -kLedgeDropDown);
    ChangeState(p, ST_FALL);
    return 1;
}

void Player::LetGoOfLedge(Player* p) {
    const bool giant = p->mGiantForm;
    p->position = ahead(p->position, u16(p->rotation[1] + 0x8000), giant ? kLetGoBackGiant : kLetGoBack,
                        giant ? -kLetGoDownGiant : -kLetGoDown);
    p->horzSpeed = kLetGoSpeed;
    ChangeState(p, ST_FALL);
}

bool Player::ProbeWallBehind(Player* p) {
    const Vec3 at = ahead(p->position, u16(p->rotation[1] + 0x8000), kBehind);
    dBgCh_Lin line;
    return line_hits(line, {at.x, at.y - kBehind, at.z}, {at.x, at.y + kBehind, at.z}, p);
}

bool Player::LineHitsActorMesh(Player* p, const Vec3* from, const Vec3* to) {
    dBgCh_Lin line;
    if (!line_hits(line, *from, *to, p)) return false;
    const dActor_c* owner = dActor_c::FindWithUniqueId(line.info.ownerId);
    return owner && owner->profileId != kWarpPipeProfile;
}
