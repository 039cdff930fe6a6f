// The entries into the shared special state (ST_SPECIAL) that other actors
// call: the pick-up entry with its control guards, the single kinds (a pipe,
// a walk to a point, standing still, a short pose, the level's end), the test
// of a kind's active modes and the kinds' ends; and the small state tests
// other actors read.
#include "hosting/seats/slots.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr u8 kKindPipe = 7, kKindWalkToPoint = 9, kKindWalkAtAngle = 10, kKindStandStill = 11,
             kKindShortPose = 14, kKindLevelEnd = 17;
constexpr u8 kModeWaiting = 19;
constexpr fx32 kAngledPointDistance = 100 * kOne;
constexpr s32 kSpitKinds[] = {6, 1};
constexpr u8 kWhirlpoolDeath = 9;
constexpr u8 kChangeDone = 5;

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (Player::IsInState(p, s)) return true;
    return false;
}

bool ground_still(const Player* p) { return in_any(p, {ST_WALK, ST_WAIT, ST_PUSH}); }

// A finished sequence that waits in mode 19 may start another.
bool special_busy(const Player* p) {
    return Player::IsInState(p, ST_SPECIAL) && !(p->mStep == kModeWaiting && p->mStayInEvent);
}

// Whether `mode` is one of the active modes of `kind`.
bool kind_active(u8 kind, u8 mode) {
    auto within = [mode](u8 a, u8 b) { return mode >= a && mode <= b; };
    switch (kind) {
    case 0:
    case 3: return mode == 1;
    case 1:
    case 2: return mode == 2 || within(20, 21);
    case 4: return mode == 3;
    case 5: return within(4, 5);
    case 6: return mode == 6;
    case 7: return within(7, 8);
    case 8: return mode == 9 || within(20, 21);
    case 9: return within(11, 13);
    case 10:
    case 12: return within(14, 15);
    case 11: return mode == 16;
    case 13: return mode == 17;
    case 14: return mode == 18;
    case 15: return within(22, 23);
    case 16: return within(24, 25);
    case 17: return mode == 24 || mode == 2 || within(20, 21);
    default: return false;
    }
}

u16 yaw_to(const Player* p, const Vec3* point) { return u16(Vec3_HorzAngle(&p->position, point)); }

void face(Player* p, const Vec3* point) { p->rotation[1] = p->motionAngle[1] = yaw_to(p, point); }

}  // namespace

s32 Player::StartPickupState(Player* p, u8 kind, s32 value, bool force) {
    if (IsInState(p, ST_DEAD_HIT) || IsInState(p, ST_DEAD_PIT)) return 0;
    u8 phase;
    if (kind <= 3) {
        if (p->mIsNoControl) return 0;
        phase = force ? 1 : 0;
    } else {
        if (p->mIsNoControl && !force) return 0;
        phase = 0;
    }
    p->mSpecialKind = kind;
    p->mEventMessage = value;
    ChangeState(p, ST_SPECIAL);
    p->mPhase = phase;
    return 1;
}

bool Player::IsSpecialStateKind(const Player* p, u8 kind) {
    return Player::IsInState(p, ST_SPECIAL) && p->mSpecialKind == kind && kind_active(kind, p->mStep);
}

bool Player::IsSpecialKind11(Player* p) { return IsSpecialStateKind(p, kKindStandStill); }

s32 Player::EndSpecialKind(Player* p, u8 kind) {
    if (!IsInState(p, ST_SPECIAL)) return 0;
    if (kind == 4) {
        ChangeState(p, ST_WALK);
        return 1;
    }
    if (kind == 5) p->mStep = 5;
    return 0;
}

s32 Player::StartPipeEntry(Player* p, u8 mode) {
    if (special_busy(p) || !in_any(p, {ST_WALK, ST_WAIT, ST_SPECIAL, ST_PUSH})) return 0;
    if (dActor_c* held = LiveLink(p->mCarriedPlayer.get(), p->mCarriedId)) {
        const s32 kind = slot_call<slot::OnDinnetTryEat>(held, p);
        for (s32 k : kSpitKinds)
            if (kind == k) ChangeState(p, ST_SPIT);
        return 0;
    }
    p->mStep = mode;
    return StartPickupState(p, kKindPipe, 0, true);
}

s32 Player::StartWalkToPoint(Player* p, const Vec3* point) {
    if (p->mAirborne && p->velocity.y > 0) return 0;
    if (!StartPickupState(p, kKindWalkToPoint, 0, false)) return 0;
    p->mEventPoint = *point;
    face(p, point);
    return 1;
}

s32 Player::StartWalkToPointAtAngle(Player* p, const Vec3* point, u16 angle) {
    if (!ground_still(p) || !StartPickupState(p, kKindWalkAtAngle, 0, false)) return 0;
    p->mRootPointCopy = *point;
    p->mRollTarget = s16(angle);
    p->mEventFlag = 0;
    p->mEventPoint = ahead(*point, angle, kAngledPointDistance);
    face(p, point);
    return 1;
}

s32 Player::StartStandStill(Player* p) {
    if (!ground_still(p)) return 0;
    return StartPickupState(p, kKindStandStill, 0, false);
}

s32 Player::StartShortPose(Player* p, u8 pose) {
    if (!ground_still(p) || !StartPickupState(p, kKindShortPose, 0, false)) return 0;
    p->mEventFlag = pose;
    return 1;
}

s32 Player::StartLevelEnd(Player* p) {
    if (special_busy(p)) return 0;
    return StartPickupState(p, kKindLevelEnd, 0, true);
}

// ---- State tests ----

bool Player::IsHoldFlagSet(const Player* p) { return p->mAirborne && p->mJumped; }

bool Player::IsChangingCharacter(const Player* p) { return p->mChangePhase && (p->mChangePhase & 7) < kChangeDone; }

bool Player::IsInBlockingState(const Player* p) { return IsInState(p, ST_FLY); }

bool Player::IsReadyForAction(const Player* p) {
    if (p->mInWater) return IsInState(p, ST_SWIM) || IsInState(p, ST_SWIM_SURFACE);
    return !p->mAirborne && !p->mHurtReact && !p->mIsNoControl;
}

bool Player::IsWaitingOrTeleporting(const Player* p) { return IsInState(p, ST_WAIT) || IsInState(p, ST_TELEPORT); }

bool Player::IsInLateEntrance(const Player* p) {
    if (!IsInState(p, ST_ENTRANCE) && !IsInState(p, ST_FREE_MOVE)) return false;
    return p->mStep == 8 || p->mStep == 9 || p->mStep == 16;
}

bool Player::IsAnimAtEnd(const Player* p) { return anim_ended(p); }

bool Player::IsInState31Step2(const Player* p) { return IsInState(p, ST_CANNON) && p->mStep == 2; }

s32 Player::DieInWhirlpool(Player* p) { return Die(p, kWhirlpoolDeath); }

