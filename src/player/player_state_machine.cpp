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
    return next == player_state_object_by_index(ST_WALK) || next == player_state_object_by_index(ST_SWIM) ||
           next == player_state_object_by_index(ST_SWIM_SURFACE) || next == player_state_object_by_index(ST_SPECIAL);
}

}  // namespace

PlayerState* player_state_object_by_index(u32 index) {
    const auto objects = data_table<const P32<PlayerState>>("player.state_index");
    return index < kPlayerStateObjects && index < objects.count ? objects.rows[index].get() : nullptr;
}

u16 player_state_index_of(const PlayerState* state) {
    if (!state) return 0xFFFF;
    for (u32 i = 0; i < kPlayerStateObjects; ++i)
        if (player_state_object_by_index(i) == state) return static_cast<u16>(i);
    return 0xFFFF;
}

u8 Player::CharacterColumn(u32 character) { return character < kPlayerCharacters ? static_cast<u8>(character) : 0; }

bool Player::IsInState(const Player* player, PlayerStateId state) {
    const PlayerState* object = player_state_object_by_index(state);
    return object && player->mCurrentState.get() == object;
}

bool Player::WasInState(const Player* player, PlayerStateId state) {
    const PlayerState* object = player_state_object_by_index(state);
    return object && player->mPrevState.get() == object;
}

void Player::ClearNoControl(Player* p) {
    if (p->mIsNoControl != 1) return;
    p->mIsNoControl = 0;
    p->mBodyCyl.kind &= ~kBodyCylNoControl;
}

s32 Player::ChangeState(Player* p, PlayerStateId next) { return ChangeState(p, player_state_object_by_index(next)); }

s32 Player::ChangeState(Player* p, State* next) {
    p->mNextState = next;
    State* current = p->mCurrentState;
    if (current && current->cleanup.function != 0 && state_call(p, current->cleanup) == 0) return 0;
    // The pick-up state's guard runs after its Cleanup.
    if (current == player_state_object_by_index(ST_SPECIAL) && !(p->mStateFlags & kStateFlagLeaveSpecial) &&
        p->mIsNoControl && !special_may_leave_to(next))
        return 0;
    if (p->mHeldObj && next == player_state_object_by_index(ST_WALK)) {
        p->mStep = 1;
        next = player_state_object_by_index(ST_CARRY);
    }
    p->mPrevState = current;

    p->rotation[0] = 0;
    p->rotation[2] = 0;
    p->mFreezeTimers = 0;
    p->mWaterRunDone = 0;
    p->mHitDone = 0;
    p->mStateFlags &= ~kStateFlagJump;
    p->mFootstepHandle = 0;
    p->mEffectHandle3 = 0;
    p->mEffectHandle2 = 0;
    p->mEffectHandle = 0;
    p->mCurrentState = next;
    p->mSkipBgResponse = 0;
    p->mSkipFloorProbe = 0;
    // mJumped = 0 and mBodyCylOn = 1 in one halfword store.
    const u16 jumped_and_cyl_on = 0x0100;
    std::memcpy(&p->mJumped, &jumped_and_cyl_on, sizeof jumped_and_cyl_on);
    p->mBodyShift = 0;
    p->mBodyLift = 0;
    p->mTongueLength = 0;
    ResetTongueBend(p);
    p->gravity = kChangeGravity;
    p->terminalVelocity = kChangeFallSpeed;
    p->mTimer = 0;
    p->mBraking = 0;
    p->mHurtReact = 0;
    ClearNoControl(p);
    p->mHeadLookMode = 0;
    p->mBodyAngle = 0;
    p->mLean = 0;
    p->mLeanPitch = 0;
    p->mHeadAngles[0] = p->mHeadAngles[1] = p->mHeadAngles[2] = 0;

    if (void* camera = game_current_camera(); camera && p->mPlayerNo == GetLocalPlayerIndex())
        camera_follow_player(camera);
    if (next && next->init.function != 0) return state_call(p, next->init);
    return 1;
}

