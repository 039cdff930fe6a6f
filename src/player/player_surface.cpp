// The frame's surface response: the floor, water and harmful-volume probes,
// the floor snap of the walking states, the actor background check with the
// options of the state and its contacts, falling out of the level, being
// squeezed, and the steep-floor test.
#include "src/collision/bg_check.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr fx32 kProbeRaise = 160 * U, kWaterProbeRaise = 300 * U;
constexpr fx32 kHarmfulKeep = 160 * U;
constexpr fx32 kSnapReach = 200 * U, kSnapBack = 80 * U;
// One step under 1.0 (4096), so a floor counts as sloped as soon as its normal tilts measurably.
constexpr fx32 kFlatNormal = 4095;
constexpr fx32 kRiseClearsGround = 30 * U;
constexpr fx32 kSlopeFollow = 8 * U;
constexpr fx32 kSteepReach = 80 * U;
constexpr fx32 kFallOutY = -30000 * U;
constexpr fx32 kSteepHold = 180 * U, kSlideHold = 40 * U;
constexpr u8 kSpecialKeepsHeight[] = {7, 10, 11, 14};
constexpr u32 kCrushKind1 = 0x1000000, kCrushKind2 = 0x2000000;
constexpr fx32 kCrushUpperBelow = 32 * U, kCrushUpperAbove = 160 * U, kCrushLowerAbove = 30 * U,
               kCrushLowerBelow = 40 * U, kCrushOverlap = 32 * U, kCrushGap = 160 * U;
constexpr fx32 kSqueezeAltRaise = 150 * U, kSqueezeGiantRaise = 200 * U;

// Widened to 64 bits because the difference of two far-apart fx32 heights can overflow 32.
// Positive means y is higher than the floor.
s64 above(fx32 y, fx32 floor) { return s64(y) - s64(floor); }
s64 abs64(s64 v) { return v < 0 ? -v : v; }

bool keeps_height(const Player* p) {
    if (!p->IsInState(ST_SPECIAL)) return false;
    for (u8 k : kSpecialKeepsHeight)
        if (p->mSpecialKind == k) return true;
    return false;
}

// A downward ground probe from `raise` above a point; the checker keeps the hit.
bool probe_ground(dBgCh_Gnd* g, Player* p, const Vec3& at, fx32 raise) {
    // Starting above the point lets the downward probe also find a floor that lies slightly higher
    // than the feet.
    const Vec3 from{at.x, at.y + raise, at.z};
    dBgCh_Gnd::SetPos(g, &from, p);
    return dBgCh_Gnd::Check(g) != 0;
}

bool snapping_state(Player* p) {
    // Carrying counts as a snapping state except while animation 51 or 135 plays.
    if (p->IsInState(ST_CARRY)) return !p->IsPlayingAnim(51) && !p->IsPlayingAnim(135);
    for (PlayerStateId s : {ST_WALK, ST_SKID, ST_SHELL_RIDE, ST_CROUCH, ST_CRAWL, ST_BURNING})
        if (p->IsInState(s)) return true;
    return false;
}

// The steep limit of a slope class (normal y at or below it is too steep); -1
// for classes that never are.
fx32 steep_limit(s32 slope_class) {
    // For a unit normal, y is the cosine of the tilt: 3227 / 4096 is about 0.788, so class 0
    // becomes too steep at roughly 38 degrees, and class 3 (3844) at roughly 20.
    switch (slope_class) {
    case 0: return 3227;
    case 3: return 3844;
    case 4: return 4033;
    case 5: return 4095;
    default: return -1;
    }
}

}  // namespace

// Refreshes the heights and floor attributes that SnapToFloor, StickToFloor and IsOnTooSteepFloor
// work from. A height with no hit stays kNoHeight, which those methods test before using it.
void Player::ProbeSurfaces() {
    const bool keep = keeps_height(this);
    const fx32 kept = position.y;
    // The old harmful height survives only while the player is more than 160 units below it: at
    // 1000, a player at 800 keeps it and one at 900 drops it. A new hit below overwrites it either
    // way.
    mProbeFloorY = mGroundY = mWaterY = kNoHeight;
    if (mHarmfulY == kNoHeight || above(position.y, mHarmfulY) >= -s64(kHarmfulKeep))
        mHarmfulY = kNoHeight;
    // The slope class must be zeroed before the probe, because ReadFloorAttributes leaves class,
    // normal and yaw alone while the class is 1.
    mProbeFloorKind = mFloorKind = mSlopeClass = 0;
    dBgCh_Gnd floor;
    if (probe_ground(&floor, this, position, kProbeRaise)) {
        ReadFloorAttributes(&floor.info);
        mProbeFloorY = mGroundY = floor.height;
        mProbeFloorKind = mFloorKind;
    }
    dBgCh_Gnd water;
    water.flags |= kBgChHitFlag20 | kBgChBit3;  // water and harmful volumes answer too
    if (probe_ground(&water, this, position, kWaterProbeRaise)) {
        if (water.info.clps.GetFlag20()) {
            mWaterY = water.height;
            if (s32* shared = game_shared_water_height()) *shared = water.height;
        } else if (water.info.clps.GetBit25()) {
            mHarmfulY = water.height;
        }
    }
    mStateFlags &= ~(kFlagSteep | 0x10);
    UpdateHarmfulVolume();
    // For the listed special kinds the ground is taken to be the height the player had on entry;
    // mProbeFloorY still holds the probed floor.
    if (keep) mGroundY = kept;
}

void Player::ReadFloorAttributes(const dBgPi* polygon) {
    const CLPS& c = polygon->clps;
    mFloorPath = s32(c.GetHigh());
    mFloorKind = s32(c.GetField19());
    mFloorAttr15 = s32(c.GetField15());
    mFloorAttr6 = s32(c.GetField6());
    mFloorSound = s32(c.GetField0());
    // Class 1 sticks until ProbeSurfaces resets it, so the later read in RunBgCheck cannot replace
    // the slope the probe found.
    if (mSlopeClass == 1) return;
    mSlopeClass = s32(c.GetField12());
    mFloorNormal = polygon->normal;
    // The horizontal part of an upward normal points downhill, so this is the yaw of the descent.
    mFloorNormalYaw = s16(cstd::atan2(polygon->normal.x, polygon->normal.z));
}

// Answers true only when a snapping state was placed on a sloped class 1 floor. The last branch
// also moves the player to the ground but still answers false.
bool Player::SnapToFloor() {
    const bool held = mSnapped;
    if (mGroundY == kNoHeight) {
        if (!held) return false;
        // A snapped player who lost the ground goes halfway back towards the previous position and
        // probes once more: x 100 with 60 before gives 80.
        position.x += (mPrevPos.x - position.x) / 2;
        position.y += (mPrevPos.y - position.y) / 2;
        position.z += (mPrevPos.z - position.z) / 2;
        ProbeSurfaces();
        if (mGroundY == kNoHeight) return false;
    }
    if (mWaterY != kNoHeight) return false;
    const bool near = abs64(above(position.y, mGroundY)) <= kSnapReach;
    if (snapping_state(this) && mSlopeClass == 1 && mFloorNormal.y < kFlatNormal) {
        if (near) {
            position.y = mGroundY;
            return true;
        }
        if (held) return false;
        // Looks for a class 1 surface up to 80 units behind the motion; 0x8000 is half a turn in
        // 16-bit angles.
        dBgCh_Lin line;
        const Vec3 to = ahead(position, u16(motionAngle[1] + 0x8000), kSnapBack);
        dBgCh_Lin::SetLine(&line, &position, &to, this);
        if (dBgCh_Lin::Check(&line) && line.info.clps.GetField12() == 1) {
            position = line.hitPoint;
            return true;
        }
        return false;
    }
    if (held && near) position.y = mGroundY;
    return false;
}

void Player::RunBgCheck(bool snapped) {
    dBgCh_Actr* c = &mWallCheck;
    // The checker is a member and keeps its options, so they are cleared here before being set
    // again from the present state and form.
    c->ClearSubFlag2();
    c->ClearSubFlag20();
    c->ClearSubFlag40();
    c->ClearState(kActrStrictEdges | kActrCheckDown | kActrKeepVy | kActrNoCarry);
    if (mTarget || mWaterRunDone || mAltForm) c->SetSubFlag2();
    if (mTextureForm) c->SetSubFlag20();
    if (mGiantForm) c->SetState(kActrStrictEdges);
    if (IsInState(ST_CRAWL)) c->SetSubFlag40();
    if (mTarget) c->SetState(kActrCheckDown);
    if (IsInState(ST_BURN_BOUNCE) && velocity.y > 0) c->SetState(kActrKeepVy);
    if (IsInState(ST_CRUSHED)) c->SetState(kActrNoCarry);

    dBgCh_Actr::PreStep(c, false);
    dBgCh_Actr::Check(c);
    if (mGiantForm) dBgCh_Actr::NotifyTouchedOwner(c, this);

    // A rise faster than 30 units drops the ground contact, so a take-off is not taken for
    // standing.
    if (velocity.y > kRiseClearsGround) c->ClearState(kActrOnGround);
    if (c->IsOnGround()) mBgContacts |= kBgGround;
    if (c->HasContactFlag8()) mBgContacts |= kBgWall;
    if (c->HitCeiling()) mBgContacts |= kBgCeiling;
    if (!mInWater) dBgCh_Actr::FloorSnap(c, false);

    if (mBgContacts & kBgGround) {
        ReadFloorAttributes(&c->sphere.floor);
        mGroundY = position.y;
        if (!mInWater && mSlopeClass != 1 && mFloorNormal.y != 0) {
            // Staying on the plane needs a vertical speed of -g, and 8 units more downwards hold
            // the player to it. Flat ground gives -8; normal (0.6, 0.8, 0) with x speed 8 gives g
            // = 6 and -14. When g is -8 or less, a fast climb, the speed is left alone.
            const s64 along = s64(mul(mFloorNormal.z, velocity.z)) + mul(mFloorNormal.x, velocity.x);
            const fx32 g = fx32((along * kOne) / mFloorNormal.y);
            if (g > -kSlopeFollow) velocity.y = -g - kSlopeFollow;
        }
        mAirborne = 0;
        mJumped = 0;
    } else {
        if (c->state & kActrLeftGround) mFallTop = position.y;
        mAirborne = 1;
        mLandSoundDone = 0;
        if ((mBgContacts & kBgCeiling) && velocity.y > 0) velocity.y = -U;
        CheckCeilingHang();
    }
    // Comes after the airborne branch so that a successful snap overrides it, even when the
    // checker itself found no ground.
    if (snapped) {
        mBgContacts |= kBgGround;
        mAirborne = 0;
        mJumped = 0;
    }
    if (mBgContacts & kBgWall) {
        mWallNormal = c->sphere.wall.normal;
        if (!mInWater) {
            position.x -= 2 * mWallNormal.x;
            position.z -= 2 * mWallNormal.z;
        }
        // The ordinary wall response runs only when no ledge was grabbed.
        if (!TryLedgeGrab()) OnWallContact();
    }
}

// Answers 1 when on the floor or pulled down to it. At 100 units up, a player with mOnSteepFloor
// is pulled down (limit 180) but one with only mSlideLanded is not (limit 40).
s32 Player::StickToFloor() {
    if (!mAirborne) return 1;
    if (mGroundY == kNoHeight) return 0;
    const s64 h = above(position.y, mGroundY);
    if ((mOnSteepFloor && h < kSteepHold) || (mSlideLanded && h < kSlideHold)) {
        position.y = mGroundY;
        return 1;
    }
    return 0;
}

bool Player::IsOnTooSteepFloor() {
    if (mAirborne || mGroundY == kNoHeight) return false;
    if (abs64(above(position.y, mGroundY)) >= kSteepReach) return false;
    s32 slope_class = mSlopeClass;
    // A crawling player treats class 0 floors tilted less than 60 degrees (normal y over 0.5) as
    // class 1, whose limit of -1 never calls an upward-facing floor too steep.
    if (IsInState(ST_CRAWL) && slope_class == 0 && mFloorNormal.y > 2048) slope_class = 1;
    if (mFloorNormal.y > steep_limit(slope_class)) return false;
    mStateFlags |= kFlagSteep;
    return true;
}

// The flag gets the change past ChangeState's guard on the special state, and kDeathFell gets past
// the no-control test in Die, so a fall kills during events too.
void Player::CheckFallOut() {
    if (IsInState(ST_DEAD_PIT) && mStep == kDeathFell) return;
    if (position.y >= kFallOutY || IsInState(ST_CARRIED)) return;
    mStateFlags |= kStateFlagLeaveSpecial;
    Die(kDeathFell);
}

// The hit height is reported even when the result is 0. The owner comes back in mTalkActor, which
// each call overwrites; kind 1 wins if an actor has both marks.
s32 Player::ProbeCrushMark(fx32 from_y, fx32 to_y, fx32* hit_y) {
    mTalkActor = nullptr;
    *hit_y = kNoHeight;
    dBgCh_Lin line;
    const Vec3 from{position.x, from_y, position.z}, to{position.x, to_y, position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    if (!dBgCh_Lin::Check(&line)) return 0;
    *hit_y = line.hitPoint.y;
    dActor_c* owner = line.info.owner;
    mTalkActor = owner;
    if (!owner) return 0;
    if (owner->actorFlags & kCrushKind1) return 1;
    if (owner->actorFlags & kCrushKind2) return 2;
    return 0;
}

s32 Player::CheckSqueeze() {
    if (!(mBgContacts & (kBgGround | kBgCeiling)) || mInWater) return 0;
    for (PlayerStateId s : {ST_CRUSHED, ST_CLIMB, ST_POLE_TOP, ST_WHIRL, ST_LEDGE_HANG, ST_CEILING_HANG})
        if (IsInState(s)) return 0;
    // Touching ground and ceiling at once ends a special form. The giant form finishes here, while
    // the other goes on to the crush test.
    if ((mBgContacts & (kBgGround | kBgCeiling)) == (kBgGround | kBgCeiling) && (mAltForm || mGiantForm)) {
        dBgCh_Gnd g;
        if (probe_ground(&g, this, position, mGiantForm ? kSqueezeGiantRaise : kSqueezeAltRaise))
            position.y = mGroundY = g.height;
        if (mGiantForm) {
            EndGiantForm();
            ChangeState(ST_FALL);
            return 1;
        }
        EndAltForm();
        ChangeState(ST_FALL);
    }
    const fx32 feet = position.y;
    fx32 upper = kNoHeight, lower = kNoHeight;
    const s32 upper_kind = ProbeCrushMark(feet - kCrushUpperBelow, feet + kCrushUpperAbove, &upper);
    // Copied before the second probe replaces mTalkActor.
    const dActor_c* upper_owner = mTalkActor;
    const s32 lower_kind = ProbeCrushMark(feet + kCrushLowerAbove, feet - kCrushLowerBelow, &lower);
    const dActor_c* lower_owner = mTalkActor;
    // Both surfaces must be found and belong to different owners; two surfaces without an owner
    // compare equal and never crush.
    if (upper == kNoHeight || lower == kNoHeight || upper_owner == lower_owner) return 0;
    // The gap must lie from -32 up to but not including 160 units: 100 can crush, 160 cannot.
    if (above(upper, lower) < -s64(kCrushOverlap) || abs64(above(upper, lower)) >= kCrushGap) return 0;
    if (upper_kind == 0 && lower_kind == 0) return 0;
    position.y = lower;
    StopScaleBounce();
    ChangeState(ST_CRUSHED);
    // Written after ChangeState so that these values stand whatever the state's Init stores. The
    // upper mark takes precedence when both surfaces have one.
    if (upper_kind) {
        mPhase = u8(upper_kind);
        mSubStep = 1;
    } else {
        mPhase = u8(lower_kind);
        mSubStep = 2;
    }
    return 1;
}

s32 Player::Die(u8 kind) {
    if (kind != kDeathFell && mIsNoControl) return 0;
    // Set before ChangeState so the death kind is in place when the new state's Init runs.
    mStep = kind;
    ChangeState(ST_DEAD_PIT);
    return 1;
}

s32 Player::EatenBy(dActor_c* eater) {
    // The eater is linked only once the death is accepted; under no control Die refuses it.
    if (!Die(kDeathEaten)) return 0;
    LinkActing(eater);
    return 1;
}

s32 Player::HurtAndKnockDown(u8 mode) {
    if (!CanBeHurt()) return 0;
    mStep = mode;
    // Only mode 0 deals damage here; other modes skip ApplyDamage and go straight to the stagger.
    if (mode == 0 && ApplyDamage(768, 1)) {
        ChangeState(ST_DEAD_HIT);
        return 1;
    }
    ChangeState(ST_STAGGER);
    return 1;
}
