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
// 3584 / 4096 keeps 0.875 of the speed.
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

// The states in which a fast wall contact bounces the player back. The cannon counts only in its
// shot step, not while mStep has another value.
bool bump_state(const Player* p) {
    for (PlayerStateId s : {ST_DIVE, ST_DIVE_SLIDE, ST_SLOPE_SLIDE, ST_LONG_JUMP, ST_FLY})
        if (p->IsInState(s)) return true;
    return p->IsInState(ST_CANNON) && p->mStep == kCannonShot;
}

}  // namespace

bool Player::ProbeWallAhead(fx32 distance, fx32 height) {
    dBgCh_Lin line;
    const Vec3 from{position.x, position.y + height, position.z};
    // Only an exactly vertical face counts as a wall; a hit on anything sloped gives false.
    return line_hits(line, from, ahead(from, rotation[1], distance), this) && line.info.normal.y == 0;
}

// Offers the contact to the bump, then the wall kick, then the push, stopping at the first that
// takes it. A held object or target rules out the last two but not the bump.
void Player::OnWallContact() {
    if (mInWater || mAltForm || mWallNormal.y != 0 || mPoleNode || mHurtReact) return;
    const u16 w = u16(cstd::atan2(mWallNormal.x, mWallNormal.z));
    // w is the yaw of the wall's normal, pointing away from the wall, so a head-on run differs by
    // 0x8000 and a parallel one by 0x4000. The limit 0x5FFF lets through only motion within about
    // 45 degrees of head-on.
    if (AngleDiffAbs(motionAngle[1], w) <= kAlongWall) return;
    if (WallBump(w)) return;
    if (mHeldObj || mTarget) return;
    if (!TryWallKickStart(w)) TryWallPush(w);
}

s32 Player::WallBump(u16 w) {
    if (mSlopeClass == 5) {
        // Mirrors the motion about the wall's normal: with w = 0 and a motion of 0x7000 the new
        // yaw is 0x1000.
        motionAngle[1] = u16(2 * w - 0x8000 - motionAngle[1]);
        // A speed of 40.0 leaves at 35.0; 4.0 would leave at 3.5 and is raised to 4.0.
        const fx32 kept = mul(horzSpeed, kSteepBumpKeep);
        horzSpeed = kept < kSteepBumpLeast ? kSteepBumpLeast : kept;
        return 1;
    }
    // Exactly 16.0 is not fast enough; the contact then falls through to the wall kick or push.
    if (!bump_state(this) || mIsNoControl || horzSpeed <= kBumpSpeed) return 0;
    if (IsInState(ST_CANNON)) {
        // The wall's owner is told before BumpWall, while the player is still in ST_CANNON. A wall
        // without an owner is skipped.
        if (dActor_c* owner = mWallCheck.sphere.wall.owner)
            slot_call<slot::OnHitByCannonBlastedChar>(owner, this);
    }
    BumpWall(w);
    return 1;
}

// The hurt's result byte with bit 1 gives the invincible blink at the hurt's
// end; the bounce back asks for it without a damaging hit.
void Player::HurtFlash() { mEventFlag |= kHurtResultFlash; }

void Player::BumpWall(u16 w) {
    sound(this, kBumpSound);
    rotation[0] = rotation[2] = 0;
    horzSpeed = kBounceSpeed;
    // The body gets the reverse of the rebound, which motionAngle takes below: with w = 0 and a
    // motion of 0x7000 the body turns to 0x9000 and the motion to 0x1000, so the player flies back
    // still facing the wall side.
    rotation[1] = u16(2 * w - motionAngle[1]);
    motionAngle[1] = u16(rotation[1] + 0x8000);
    mStep = mAirborne ? kBumpStepAir : kBumpStepGround;
    ChangeState(ST_HURT);
    const Vec3 at = ahead(position, u16(w + 0x8000), kBumpParticleOut, kBumpParticleUp);
    // The vector points out of the wall, along yaw w.
    const s16 along_wall[3] = {s16(sin_of(w)), 0, s16(cos_of(w))};
    dPa_c::SpawnOrMove(0, kBumpParticle, at.x, at.y, at.z, along_wall, nullptr);
    // Set after ChangeState, so nothing that call writes to mEventFlag can drop the bit.
    HurtFlash();
}

// Needs an airborne player who is no longer rising and has at least 12.0 of speed. Once past the
// conditions it returns 1 even if neither probe finds a wall, so the contact counts as handled.
s32 Player::TryWallKickStart(u16 w) {
    if (!mAirborne || (mStateFlags & kStateFlagJump) || IsInState(ST_CEILING_HANG) || mGiantForm ||
        IsInState(ST_FLY) || mCarrier || mInWater || AngleDiffAbs(motionAngle[1], w) <= kAlongWall ||
        IsInState(ST_WATER_JUMP) || mHurtReact || mIsNoControl || horzSpeed < kKickSpeed ||
        velocity.y > 0)
        return 0;
    rotation[1] = u16(w - 0x8000);
    // Must be worked out before the next line overwrites the incoming motion yaw it depends on.
    mWallKickYaw = s16(2 * w - motionAngle[1]);
    motionAngle[1] = u16(w - 0x8000);
    if (CurrentCharacter() == kPello) {
        if (ProbeWallAhead(60 * U, 120 * U)) ChangeState(ST_WALL_SLIDE);
    } else if (ProbeWallAhead(100 * U, 150 * U)) {
        // The motion yaw now points into the wall, so the negative speed carries the player away
        // from it.
        horzSpeed = kKickBounce;
        ChangeState(ST_FALL);
    } else {
        horzSpeed = 0;
    }
    return 1;
}

// Only a walking or already pushing player on the ground can push, and the wall must also be found
// 80.0 ahead at a height of 50.0, so a graze at the side does not start it.
s32 Player::TryWallPush(u16 w) {
    if (mAirborne) return 0;
    if (IsSlippingDownhill()) return StartSlide(3);
    const bool pushing = IsInState(ST_PUSH);
    if (!IsInState(ST_WALK) && !pushing) return 0;
    if (!ProbeWallAhead(kPushProbe, kPushProbeUp)) return 0;
    const u16 into = u16(w + 0x8000), stick_yaw = u16(mDesiredYaw);
    const s32 off = AngleDiffAbs(stick_yaw, into);
    // A stick 90 degrees or more away from the wall is no push.
    if (off >= 0x4000) return 0;
    u8 mode;
    // Between 30 and 90 degrees off gives mode 0 or 1; anything straighter gives mode 2, which
    // also needs the stick held.
    if (off > kPushStraight) {
        mode = u16(stick_yaw - rotation[1]) == w ? 1 : 0;
    } else {
        if (stick() == 0) return 0;
        mode = kPushMode2;
    }
    // A push in progress may swap between 0 and 1 but not to or from 2: with mStep at 2, a new
    // mode of 1 is dropped and 2 stays.
    if (pushing && (mStep == kPushMode2) != (mode == kPushMode2)) mode = mStep;
    rotation[1] = u16(w - 0x8000);
    mStep = mode;
    // Only a new push changes state; repeated contacts just refresh the yaw and the step.
    if (!pushing) ChangeState(ST_PUSH);
    return 1;
}

void Player::CheckCeilingHang() {
    if (!mAirborne || !mJumped || velocity.y <= 0 || mInWater || IsInState(ST_CEILING_HANG) ||
        mGiantForm || mHurtReact || mIsNoControl)
        return;
    // Brusk carrying something is probed to 200.0 instead of 150.0, to allow for the load.
    const bool holding = CurrentCharacter() == kBrusk && mHeldObj;
    dBgCh_Lin line;
    const Vec3 from{position.x, position.y + kHangFrom, position.z};
    const Vec3 to{position.x, position.y + (holding ? kHangToHolding : kHangTo), position.z};
    if (!line_hits(line, from, to, this)) return;
    // Empty hands are required. The player is then placed 120.0 under the hit: a ceiling at 1000.0
    // gives 880.0.
    if (line.info.clps.GetField19() == kHangCeilingKind && !mHeldObj) {
        ChangeState(ST_CEILING_HANG);
        position.y = line.hitPoint.y - kHangBelow;
        return;
    }
    // The line reaches 10.0 or 20.0 further than a head bump does, so a ceiling 145.0 up can start
    // a hang but does not stop the jump.
    if (s64(line.hitPoint.y) - position.y > (holding ? kHangReachHolding : kHangReach)) return;
    mBgContacts |= kBgCeilingHang;
    // A small downward speed ends the rise, and with it this probe, which runs only while
    // velocity.y is positive.
    velocity.y = -U;
    if (dBgW* mesh = line.info.mesh.get()) {
        if (BgTouchCallback* touch = mesh->GetTouchCallback()) touch(mesh, mesh->owner, this);
    }
}

s32 Player::DropFromLedge() {
    // With mWait at zero, touching both a wall and a floor that belongs to an actor releases the
    // ledge without any probe.
    if (mWait == 0 && (mBgContacts & kBgWall) && (mBgContacts & kBgGround) &&
        mWallCheck.sphere.floor.owner) {
        LetGoOfLedge();
        return 1;
    }
    const u16 back = u16(rotation[1] + 0x8000);
    const Vec3 base{position.x, position.y - kLedgeDropBelow, position.z};
    dBgCh_Lin line;
    // The line runs level, 10.0 below the player, from 32.0 to 96.0 behind. Without a hit the
    // player stays on the ledge.
    if (!line_hits(line, ahead(base, back, kLedgeDropNear), ahead(base, back, kLedgeDropFar), this)) return 0;
    // The drop is measured from the player's own position, not from the lowered probe base.
    position = ahead(position, back, kLedgeDropFar, -kLedgeDropDown);
    ChangeState(ST_FALL);
    return 1;
}

void Player::LetGoOfLedge() {
    const bool giant = mGiantForm;
    position = ahead(position, u16(rotation[1] + 0x8000), giant ? kLetGoBackGiant : kLetGoBack,
                        giant ? -kLetGoDownGiant : -kLetGoDown);
    horzSpeed = kLetGoSpeed;
    ChangeState(ST_FALL);
}

bool Player::ProbeWallBehind() {
    const Vec3 at = ahead(position, u16(rotation[1] + 0x8000), kBehind);
    dBgCh_Lin line;
    return line_hits(line, {at.x, at.y - kBehind, at.z}, {at.x, at.y + kBehind, at.z}, this);
}

bool Player::LineHitsActorMesh(const Vec3* from, const Vec3* to) {
    dBgCh_Lin line;
    if (!line_hits(line, *from, *to, this)) return false;
    // Looked up by id, so a hit whose owner cannot be found counts as no actor and gives false, as
    // does profile 298.
    const dActor_c* owner = dActor_c::FindWithUniqueId(line.info.ownerId);
    return owner && owner->profileId != kWarpPipeProfile;
}
