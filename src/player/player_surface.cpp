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

s64 above(fx32 y, fx32 floor) { return s64(y) - s64(floor); }
s64 abs64(s64 v) { return v < 0 ? -v : v; }

bool keeps_height(const Player* p) {
    if (!Player::IsInState(p, ST_SPECIAL)) return false;
    for (u8 k : kSpecialKeepsHeight)
        if (p->mSpecialKind == k) return true;
    return false;
}

// A downward ground probe from `raise` above a point; the checker keeps the hit.
bool probe_ground(dBgCh_Gnd* g, Player* p, const Vec3& at, fx32 raise) {
    const Vec3 from{at.x, at.y + raise, at.z};
    dBgCh_Gnd::SetPos(g, &from, p);
    return dBgCh_Gnd::Check(g) != 0;
}

bool snapping_state(Player* p) {
    if (Player::IsInState(p, ST_CARRY)) return !Player::IsPlayingAnim(p, 51) && !Player::IsPlayingAnim(p, 135);
    for (PlayerStateId s : {ST_WALK, ST_SKID, ST_SHELL_RIDE, ST_CROUCH, ST_CRAWL, ST_BURNING})
        if (Player::IsInState(p, s)) return true;
    return false;
}

// The steep limit of a slope class (normal y at or below it is too steep); -1
// for classes that never are.
fx32 steep_limit(s32 slope_class) {
    switch (slope_class) {
    case 0: return 3227;
    case 3: return 3844;
    case 4: return 4033;
    case 5: return 4095;
    default: return -1;
    }
}

}  // namespace

void Player::ProbeSurfaces(Player* p) {
    const bool keep = keeps_height(p);
    const fx32 kept = p->position.y;
    p->mProbeFloorY = p->mGroundY = p->mWaterY = kNoHeight;
    if (p->mHarmfulY == kNoHeight || above(p->position.y, p->mHarmfulY) >= -s64(kHarmfulKeep))
        p->mHarmfulY = kNoHeight;
    p->mProbeFloorKind = p->mFloorKind = p->mSlopeClass = 0;
    dBgCh_Gnd floor;
    if (probe_ground(&floor, p, p->position, kProbeRaise)) {
        ReadFloorAttributes(p, &floor.info);
        p->mProbeFloorY = p->mGroundY = floor.height;
        p->mProbeFloorKind = p->mFloorKind;
    }
    dBgCh_Gnd water;
    water.flags |= kBgChHitFlag20 | kBgChBit3;  // water and harmful volumes answer too
    if (probe_ground(&water, p, p->position, kWaterProbeRaise)) {
        if (water.info.clps.GetFlag20()) {
            p->mWaterY = water.height;
            if (s32* shared = game_shared_water_height()) *shared = water.height;
        } else if (water.info.clps.GetBit25()) {
            p->mHarmfulY = water.height;
        }
    }
    p->mStateFlags &= ~(kFlagSteep | 0x10);
    UpdateHarmfulVolume(p);
    if (keep) p->mGroundY = kept;
}

void Player::ReadFloorAttributes(Player* p, const dBgPi* polygon) {
    const CLPS& c = polygon->clps;
    p->mFloorPath = s32(c.GetHigh());
    p->mFloorKind = s32(c.GetField19());
    p->mFloorAttr15 = s32(c.GetField15());
    p->mFloorAttr6 = s32(c.GetField6());
    p->mFloorSound = s32(c.GetField0());
    if (p->mSlopeClass == 1) return;
    p->mSlopeClass = s32(c.GetField12());
    p->mFloorNormal = polygon->normal;
    p->mFloorNormalYaw = s16(cstd::atan2(polygon->normal.x, polygon->normal.z));
}

bool Player::SnapToFloor(Player* p) {
    const bool held = p->mSnapped;
    if (p->mGroundY == kNoHeight) {
        if (!held) return false;
        p->position.x += (p->mPrevPos.x - p->position.x) / 2;
        p->position.y += (p->mPrevPos.y - p->position.y) / 2;
        p->position.z += (p->mPrevPos.z - p->position.z) / 2;
        ProbeSurfaces(p);
        if (p->mGroundY == kNoHeight) return false;
    }
    if (p->mWaterY != kNoHeight) return false;
    const bool near = abs64(above(p->position.y, p->mGroundY)) <= kSnapReach;
    if (snapping_state(p) && p->mSlopeClass == 1 && p->mFloorNormal.y < kFlatNormal) {
        if (near) {
            p->position.y = p->mGroundY;
            return true;
        }
        if (held) return false;
        dBgCh_Lin line;
        const Vec3 to = ahead(p->position, u16(p->motionAngle[1] + 0x8000), kSnapBack);
        dBgCh_Lin::SetLine(&line, &p->position, &to, p);
        if (dBgCh_Lin::Check(&line) && line.info.clps.GetField12() == 1) {
            p->position = line.hitPoint;
            return true;
        }
        return false;
    }
    if (held && near) p->position.y = p->mGroundY;
    return false;
}

void Player::RunBgCheck(Player* p, bool snapped) {
    dBgCh_Actr* c = &p->mWallCheck;
    c->ClearSubFlag2();
    c->ClearSubFlag20();
    c->ClearSubFlag40();
    c->ClearState(kActrStrictEdges | kActrCheckDown | kActrKeepVy | kActrNoCarry);
    if (p->mTarget || p->mWaterRunDone || p->mAltForm) c->SetSubFlag2();
    if (p->mTextureForm) c->SetSubFlag20();
    if (p->mGiantForm) c->SetState(kActrStrictEdges);
    if (IsInState(p, ST_CRAWL)) c->SetSubFlag40();
    if (p->mTarget) c->SetState(kActrCheckDown);
    if (IsInState(p, ST_BURN_BOUNCE) && p->velocity.y > 0) c->SetState(kActrKeepVy);
    if (IsInState(p, ST_CRUSHED)) c->SetState(kActrNoCarry);

    dBgCh_Actr::PreStep(c, false);
    dBgCh_Actr::Check(c);
    if (p->mGiantForm) dBgCh_Actr::NotifyTouchedOwner(c, p);

    if (p->velocity.y > kRiseClearsGround) c->ClearState(kActrOnGround);
    if (c->IsOnGround()) p->mBgContacts |= kBgGround;
    if (c->HasContactFlag8()) p->mBgContacts |= kBgWall;
    if (c->HitCeiling()) p->mBgContacts |= kBgCeiling;
    if (!p->mInWater) dBgCh_Actr::FloorSnap(c, false);

    if (p->mBgContacts & kBgGround) {
        ReadFloorAttributes(p, &c->sphere.floor);
        p->mGroundY = p->position.y;
        if (!p->mInWater && p->mSlopeClass != 1 && p->mFloorNormal.y != 0) {
            const s64 along = s64(mul(p->mFloorNormal.z, p->velocity.z)) + mul(p->mFloorNormal.x, p->velocity.x);
            const fx32 g = fx32((along * kOne) / p->mFloorNormal.y);
            if (g > -kSlopeFollow) p->velocity.y = -g - kSlopeFollow;
        }
        p->mAirborne = 0;
        p->mJumped = 0;
    } else {
        if (c->state & kActrLeftGround) p->mFallTop = p->position.y;
        p->mAirborne = 1;
        p->mLandSoundDone = 0;
        if ((p->mBgContacts & kBgCeiling) && p->velocity.y > 0) p->velocity.y = -U;
        CheckCeilingHang(p);
    }
    if (snapped) {
        p->mBgContacts |= kBgGround;
        p->mAirborne = 0;
        p->mJumped = 0;
    }
    if (p->mBgContacts & kBgWall) {
        p->mWallNormal = c->sphere.wall.normal;
        if (!p->mInWater) {
            p->position.x -= 2 * p->mWallNormal.x;
            p->position.z -= 2 * p->mWallNormal.z;
        }
        if (!TryLedgeGrab(p)) OnWallContact(p);
    }
}

s32 Player::StickToFloor(Player* p) {
    if (!p->mAirborne) return 1;
    if (p->mGroundY == kNoHeight) return 0;
    const s64 h = above(p->position.y, p->mGroundY);
    if ((p->mOnSteepFloor && h < kSteepHold) || (p->mSlideLanded && h < kSlideHold)) {
        p->position.y = p->mGroundY;
        return 1;
    }
    return 0;
}

bool Player::IsOnTooSteepFloor(Player* p) {
    if (p->mAirborne || p->mGroundY == kNoHeight) return false;
    if (abs64(above(p->position.y, p->mGroundY)) >= kSteepReach) return false;
    s32 slope_class = p->mSlopeClass;
    if (IsInState(p, ST_CRAWL) && slope_class == 0 && p->mFloorNormal.y > 2048) slope_class = 1;
    if (p->mFloorNormal.y > steep_limit(slope_class)) return false;
    p->mStateFlags |= kFlagSteep;
    return true;
}

void Player::CheckFallOut(Player* p) {
    if (IsInState(p, ST_DEAD_PIT) && p->mStep == kDeathFell) return;
    if (p->position.y >= kFallOutY || IsInState(p, ST_CARRIED)) return;
    p->mStateFlags |= kStateFlagLeaveSpecial;
    Die(p, kDeathFell);
}

s32 Player::ProbeCrushMark(Player* p, fx32 from_y, fx32 to_y, fx32* hit_y) {
    p->mTalkActor = nullptr;
    *hit_y = kNoHeight;
    dBgCh_Lin line;
    const Vec3 from{p->position.x, from_y, p->position.z}, to{p->position.x, to_y, p->position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    if (!dBgCh_Lin::Check(&line)) return 0;
    *hit_y = line.hitPoint.y;
    dActor_c* owner = line.info.owner;
    p->mTalkActor = owner;
    if (!owner) return 0;
    if (owner->actorFlags & kCrushKind1) return 1;
    if (owner->actorFlags & kCrushKind2) return 2;
    return 0;
}

s32 Player::CheckSqueeze(Player* p) {
    if (!(p->mBgContacts & (kBgGround | kBgCeiling)) || p->mInWater) return 0;
    for (PlayerStateId s : {ST_CRUSHED, ST_CLIMB, ST_POLE_TOP, ST_WHIRL, ST_LEDGE_HANG, ST_CEILING_HANG})
        if (IsInState(p, s)) return 0;
    if ((p->mBgContacts & (kBgGround | kBgCeiling)) == (kBgGround | kBgCeiling) && (p->mAltForm || p->mGiantForm)) {
        dBgCh_Gnd g;
        if (probe_ground(&g, p, p->position, p->mGiantForm ? kSqueezeGiantRaise : kSqueezeAltRaise))
            p->position.y = p->mGroundY = g.height;
        if (p->mGiantForm) {
            EndGiantForm(p);
            ChangeState(p, ST_FALL);
            return 1;
        }
        EndAltForm(p);
        ChangeState(p, ST_FALL);
    }
    const fx32 feet = p->position.y;
    fx32 upper = kNoHeight, lower = kNoHeight;
    const s32 upper_kind = ProbeCrushMark(p, feet - kCrushUpperBelow, feet + kCrushUpperAbove, &upper);
    const dActor_c* upper_owner = p->mTalkActor;
    const s32 lower_kind = ProbeCrushMark(p, feet + kCrushLowerAbove, feet - kCrushLowerBelow, &lower);
    const dActor_c* lower_owner = p->mTalkActor;
    if (upper == kNoHeight || lower == kNoHeight || upper_owner == lower_owner) return 0;
    if (above(upper, lower) < -s64(kCrushOverlap) || abs64(above(upper, lower)) >= kCrushGap) return 0;
    if (upper_kind == 0 && lower_kind == 0) return 0;
    p->position.y = lower;
    StopScaleBounce(p);
    ChangeState(p, ST_CRUSHED);
    if (upper_kind) {
        p->mPhase = u8(upper_kind);
        p->mSubStep = 1;
    } else {
        p->mPhase = u8(lower_kind);
        p->mSubStep = 2;
    }
    return 1;
}

s32 Player::Die(Player* p, u8 kind) {
    if (kind != kDeathFell && p->mIsNoControl) return 0;
    p->mStep = kind;
    ChangeState(p, ST_DEAD_PIT);
    return 1;
}

s32 Player::EatenBy(Player* p, dActor_c* eater) {
    if (!Die(p, kDeathEaten)) return 0;
    LinkActing(p, eater);
    return 1;
}

s32 Player::HurtAndKnockDown(Player* p, u8 mode) {
    if (!CanBeHurt(p)) return 0;
    p->mStep = mode;
    if (mode == 0 && ApplyDamage(p, 768, 1)) {
        ChangeState(p, ST_DEAD_HIT);
        return 1;
    }
    ChangeState(p, ST_STAGGER);
    return 1;
}
