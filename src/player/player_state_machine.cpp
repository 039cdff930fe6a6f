// The Player's state objects by number and the change of state.
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

// Bit 0x4 of the body cylinder's flags word: the player is under no control.
constexpr u32 kBodyCylNoControl = 0x4;
constexpr fx32 kChangeGravity = -16384;        // -4.0
constexpr fx32 kChangeFallSpeed = -307200;     // -75.0

// The pick-up state lets go only to these while the player is under no control.
bool special_may_leave_to(const PlayerState* next) {
    // ChangeState asks this only when mIsNoControl is set and kStateFlagLeaveSpecial is not.
    // Re-entering ST_SPECIAL counts as allowed.
    return next == player_state_object_by_index(ST_WALK) || next == player_state_object_by_index(ST_SWIM) ||
           next == player_state_object_by_index(ST_SWIM_SURFACE) || next == player_state_object_by_index(ST_SPECIAL);
}

}  // namespace

// Bounded by both the fixed state count and the bound table's own count, so a short table gives
// null instead of a read past its end.
PlayerState* player_state_object_by_index(u32 index) {
    const auto objects = data_table<const P32<PlayerState>>("player.state_index");
    return index < kPlayerStateObjects && index < objects.count ? objects.rows[index].get() : nullptr;
}

// Linear search, the inverse of the lookup above. 0xFFFF stands for null as well as for an object
// that is not in the table.
u16 player_state_index_of(const PlayerState* state) {
    if (!state) return 0xFFFF;
    for (u32 i = 0; i < kPlayerStateObjects; ++i)
        if (player_state_object_by_index(i) == state) return static_cast<u16>(i);
    return 0xFFFF;
}

u8 Player::CharacterColumn(u32 character) { return character < kPlayerCharacters ? static_cast<u8>(character) : 0; }

bool Player::IsInState(PlayerStateId state) const {
    const PlayerState* object = player_state_object_by_index(state);
    // Without the null test, a state missing from the table would match a player whose current
    // state is null.
    return object && mCurrentState.get() == object;
}

bool Player::WasInState(PlayerStateId state) const {
    const PlayerState* object = player_state_object_by_index(state);
    return object && mPrevState.get() == object;
}

void Player::ClearNoControl() {
    // Only the value 1 is undone; any other value keeps both the byte and the cylinder flag.
    if (mIsNoControl != 1) return;
    mIsNoControl = 0;
    mBodyCyl.kind &= ~kBodyCylNoControl;
}

s32 Player::ChangeState(PlayerStateId next) { return ChangeState(player_state_object_by_index(next)); }

// Runs the old state's Cleanup, the guards, the common reset, then the new state's Init, whose
// answer is the result. A refusal returns 0 with mCurrentState unchanged but mNextState already
// written. mStep is not reset, so callers such as Die use it to hand the new state its mode.
s32 Player::ChangeState(State* next) {
    mNextState = next;
    State* current = mCurrentState;
    if (current && current->cleanup.function != 0 && state_call(this, current->cleanup) == 0) return 0;
    // The pick-up state's guard runs after its Cleanup.
    if (current == player_state_object_by_index(ST_SPECIAL) && !(mStateFlags & kStateFlagLeaveSpecial) &&
        mIsNoControl && !special_may_leave_to(next))
        return 0;
    // Tested after Cleanup, so an object let go there no longer turns walking into carrying.
    // mNextState still names the walk state.
    if (mHeldObj && next == player_state_object_by_index(ST_WALK)) {
        mStep = 1;
        next = player_state_object_by_index(ST_CARRY);
    }
    mPrevState = current;

    rotation[0] = 0;
    rotation[2] = 0;
    mFreezeTimers = 0;
    mWaterRunDone = 0;
    mHitDone = 0;
    mStateFlags &= ~kStateFlagJump;
    mFootstepHandle = 0;
    mEffectHandle3 = 0;
    mEffectHandle2 = 0;
    mEffectHandle = 0;
    // Switched before Init runs, so IsInState answers for the new state inside it.
    mCurrentState = next;
    mSkipBgResponse = 0;
    mSkipFloorProbe = 0;
    // mJumped = 0 and mBodyCylOn = 1 in one halfword store.
    const u16 jumped_and_cyl_on = 0x0100;
    // In little-endian order 0x0100 is the bytes 00 then 01, so this relies on mBodyCylOn directly
    // following mJumped.
    std::memcpy(&mJumped, &jumped_and_cyl_on, sizeof jumped_and_cyl_on);
    mBodyShift = 0;
    mBodyLift = 0;
    mTongueLength = 0;
    ResetTongueBend();
    gravity = kChangeGravity;
    terminalVelocity = kChangeFallSpeed;
    mTimer = 0;
    mBraking = 0;
    mHurtReact = 0;
    // Must precede Init: SpecialInit calls SetNoControl, which a later clear would undo.
    ClearNoControl();
    mHeadLookMode = 0;
    mBodyAngle = 0;
    mLean = 0;
    mLeanPitch = 0;
    mHeadAngles[0] = mHeadAngles[1] = mHeadAngles[2] = 0;

    if (void* camera = game_current_camera(); camera && mPlayerNo == GetLocalPlayerIndex())
        camera_follow_player(camera);
    if (next && next->init.function != 0) return state_call(this, next->init);
    return 1;
}

