// The entries into the shared special state (ST_SPECIAL) that other actors
// call: the pick-up entry with its control guards, the single kinds (a pipe,
// a walk to a point, standing still, a short pose, the level's end), the test
// of a kind's active modes and the kinds' ends; and the small state tests
// other actors read.
#include "hosting/seats/slots.h"
#include "src/actors/common/light_beam.h"
#include "src/camera/camera_services.h"
#include "src/framework/brick_block.h"
#include "src/player/player.h"
#include "src/player/player_moves.h"
#include "src/stage/stage_services.h"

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
        if (p->IsInState(s)) return true;
    return false;
}

bool ground_still(const Player* p) { return in_any(p, {ST_WALK, ST_WAIT, ST_PUSH}); }

// A finished sequence that waits in mode 19 may start another.
bool special_busy(const Player* p) {
    return p->IsInState(ST_SPECIAL) && !(p->mStep == kModeWaiting && p->mStayInEvent);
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

s32 Player::StartPickupState(u8 kind, s32 value, bool force) {
    if (IsInState(ST_DEAD_HIT) || IsInState(ST_DEAD_PIT)) return 0;
    u8 phase;
    if (kind <= 3) {
        if (mIsNoControl) return 0;
        phase = force ? 1 : 0;
    } else {
        if (mIsNoControl && !force) return 0;
        phase = 0;
    }
    mSpecialKind = kind;
    mEventMessage = value;
    ChangeState(ST_SPECIAL);
    mPhase = phase;
    return 1;
}

bool Player::IsSpecialStateKind(u8 kind) const {
    return IsInState(ST_SPECIAL) && mSpecialKind == kind && kind_active(kind, mStep);
}

bool Player::IsSpecialKind11() { return IsSpecialStateKind(kKindStandStill); }

s32 Player::EndSpecialKind(u8 kind) {
    if (!IsInState(ST_SPECIAL)) return 0;
    if (kind == 4) {
        ChangeState(ST_WALK);
        return 1;
    }
    if (kind == 5) mStep = 5;
    return 0;
}

s32 Player::StartPipeEntry(u8 mode) {
    if (special_busy(this) || !in_any(this, {ST_WALK, ST_WAIT, ST_SPECIAL, ST_PUSH})) return 0;
    if (dActor_c* held = LiveLink(mCarriedPlayer.get(), mCarriedId)) {
        const s32 kind = slot_call<slot::OnDinnetTryEat>(held, this);
        for (s32 k : kSpitKinds)
            if (kind == k) ChangeState(ST_SPIT);
        return 0;
    }
    mStep = mode;
    return StartPickupState(kKindPipe, 0, true);
}

s32 Player::StartWalkToPoint(const Vec3* point) {
    if (mAirborne && velocity.y > 0) return 0;
    if (!StartPickupState(kKindWalkToPoint, 0, false)) return 0;
    mEventPoint = *point;
    face(this, point);
    return 1;
}

s32 Player::StartWalkToPointAtAngle(const Vec3* point, u16 angle) {
    if (!ground_still(this) || !StartPickupState(kKindWalkAtAngle, 0, false)) return 0;
    mRootPointCopy = *point;
    mRollTarget = s16(angle);
    mEventFlag = 0;
    mEventPoint = ahead(*point, angle, kAngledPointDistance);
    face(this, point);
    return 1;
}

s32 Player::StartStandStill() {
    if (!ground_still(this)) return 0;
    return StartPickupState(kKindStandStill, 0, false);
}

s32 Player::StartShortPose(u8 pose) {
    if (!ground_still(this) || !StartPickupState(kKindShortPose, 0, false)) return 0;
    mEventFlag = pose;
    return 1;
}

s32 Player::StartLevelEnd() {
    if (special_busy(this)) return 0;
    return StartPickupState(kKindLevelEnd, 0, true);
}

// ---- State tests ----

bool Player::IsHoldFlagSet() const { return mAirborne && mJumped; }

bool Player::IsChangingCharacter() const { return mChangePhase && (mChangePhase & 7) < kChangeDone; }

bool Player::IsInBlockingState() const { return IsInState(ST_FLY); }

bool Player::IsReadyForAction() const {
    if (mInWater) return IsInState(ST_SWIM) || IsInState(ST_SWIM_SURFACE);
    return !mAirborne && !mHurtReact && !mIsNoControl;
}

bool Player::IsWaitingOrTeleporting() const { return IsInState(ST_WAIT) || IsInState(ST_TELEPORT); }

bool Player::IsInLateEntrance() const {
    if (!IsInState(ST_ENTRANCE) && !IsInState(ST_FREE_MOVE)) return false;
    return mStep == 8 || mStep == 9 || mStep == 16;
}

bool Player::IsAnimAtEnd() const { return anim_ended(this); }

bool Player::IsInState31Step2() const { return IsInState(ST_CANNON) && mStep == 2; }

s32 Player::DieInWhirlpool() { return Die(kWhirlpoolDeath); }

// What the blocks, the level, the Stage and the camera read of a Player
// through their own services.
bool player_is_in_blocking_state(const Player* p) { return p->IsInBlockingState(); }
bool player_is_changing_character(const Player* p) { return p->IsChangingCharacter(); }
bool player_level_mode_gate(const Player* p) { return Player_LevelModeGate(const_cast<Player*>(p)) != 0; }

// The beam's view mode is the kind of the floor the player stands on: kind 13
// is the sunlit floor under the beam, where the player looks up out of the
// window (the look-up warp tests the same kind).
u8 player_view_mode_byte(const Player* p) { return p ? u8(p->mFloorKind) : 0; }

// The flight form (the flight song at the boot, the flight bits of the frame's
// drawing) and whether the player stands at its start (the versus countdown):
// the entrance's last step sets the byte before it waits for the versus
// countdown, and from then on the player stands at its start.
bool player_flight_form(const Player* p) { return p->mFlightForm != 0; }
bool player_at_start_position(const Player* p) { return p->mEntranceDone != 0; }

// The giant flag as the camera's floor checker reads it from a Player.
bool player_is_giant(const dActor_c* actor) {
    return actor && actor->profileId == kPlayerProfileId && static_cast<const Player*>(actor)->mGiantForm != 0;
}
