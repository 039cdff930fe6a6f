// The small entries other actors call of the Player (the state tests and
// requests), the deferred warp, the look key's toggle and the look-around
// angles, the head turned to a point, the climbing node's grab and its sounds,
// the shell ride and the ceiling-hang probe.
#include "hal/sdat/sound_game_services.h"
#include "hosting/actors/actor_registry.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/collision/bg_check.h"
#include "src/framework/scene.h"
#include "src/particle/particle_manager.h"
#include "src/pause/pause_services.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_services.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u16 kLookKey = 0x8000;
constexpr u32 kLookOnSound = 7, kLookOffSound = 6, kLookRefusedSound = 14;
// 0x8F clears bits 4 to 6 and keeps the others, so a warp byte of 0x95 becomes 0x85.
constexpr u8 kWarpKeptBits = 0x8F;
constexpr s32 kLookFloor = 13, kLookStars = 13;
// Angles count 0x10000 to the full turn: 7168 is about 39 degrees, 4096 is 22.5 and 10922 is 60.
constexpr s16 kLookPitchMost = 7168;
constexpr u16 kLookFacingWithin = 4096, kLookWarpWord = 0x7FFF;
constexpr s16 kLookYawMost = 10922;
constexpr u32 kNodeNoGrab = 0x400000, kNodeSpinning = 0x1000000;
constexpr fx32 kNodeBelow = 100 * U;
constexpr u32 kCylNoControl = 0x4, kCylOffNode = 0x8, kCylTouchedPlayer = 0x400000;
constexpr fx32 kBodyRadius = 40 * U, kBodyHeight = 150 * U;
constexpr fx32 kClimbParticleUp = 50 * U;
constexpr fx32 kHangFrom = 100 * U, kHangTo = 180 * U;
constexpr s32 kHangKind = 3;
constexpr fx32 kPuffUp = 30 * U, kPuffAhead = 100 * U;
constexpr fx32 kShellLift = 70 * U;

// Other players get null, so what they do on this machine does not drive the local camera.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}
bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (p->IsInState(s)) return true;
    return false;
}
bool look_mode_allowed() { return game_mode() == kVersus || (game_mode() != kMinigame && opening_seen()); }

s16 clamp16(s32 v, s32 lo, s32 hi) { return s16(v < lo ? lo : v > hi ? hi : v); }
// Multiplies by a fraction with 12 bits after the point; the added 2048 is one half, so the result
// rounds to nearest. For 127 and 128 this gives (16256 + 2048) >> 12 = 4, where plain truncation
// would give 3.
s32 rounded(s32 a, s32 b) { return s32((s64(a) * b + 2048) >> 12); }

// Despite its name this leaves mLookToggle at 2 while the look flag or ST_LOOK still holds, so a
// further key press comes back here instead of starting a new look.
void toggle_to_zero(Player* p) {
    camera_look_flag(local_camera(p), false);
    interface_sound(kLookOffSound);
    p->mLookToggle = (p->mStateFlags & kFlagLook) || p->IsInState(ST_LOOK) ? 2 : 0;
    p->mLookRefused = 0;
}

}  // namespace

// ---- Control and the small state tests ----

bool Player::HasControl() const { return !mIsNoControl; }
bool Player::IsSpecial() const { return IsInState(ST_SPECIAL); }
bool Player::IsDeadInPit() const { return IsInState(ST_DEAD_PIT) && mStep == 1; }
bool Player::IsCeilingHanging() const { return IsInState(ST_CEILING_HANG); }

// The pause stays shut while the local player dies or runs a level event (the
// star catch, the exits, the scripted moments of the special state): a pause
// there could leave the course past the death or before the star is saved.
// Without a local player no state forbids it.
bool Player_CanPauseNow() {
    const auto* p = static_cast<const Player*>(game_player_actor(GetLocalPlayerIndex()));
    if (!p) return true;
    return !p->IsInState(ST_DEAD_HIT) && !p->IsInState(ST_DEAD_PIT) && !p->IsInState(ST_SPECIAL);
}

bool Player::CanStartCapEvent() const {
    // The special state blocks the event except in its step 19 with mStayInEvent set.
    if (IsInState(ST_SPECIAL) && !(mStep == 19 && mStayInEvent)) return false;
    // The pick-up state's start test for kind 16, not forced.
    return !IsInState(ST_DEAD_HIT) && !IsInState(ST_DEAD_PIT) && !mIsNoControl;
}

s32 Player::RequestState60() { return ChangeState(ST_SCRIPTED_FLIGHT); }
s32 Player::RequestWalk() { return ChangeState(ST_WALK); }
s32 Player::RequestPose() { return ChangeState(ST_POSE); }

s32 Player::PlayReactAnim() {
    anim_once(this, 179);
    mStep = 2;
    return 2;
}

void Player::DinnetFlamePuff() {
    // The phase is set before the tests, so it changes even for a character or state that gets no
    // puff.
    mPhase = 1;
    if (CurrentCharacter() != kDinnet || IsInState(ST_SWIM_SURFACE)) return;
    sound(this, 188);
    voice(this, 47);
    const Vec3 at = ahead(position, rotation[1], kPuffAhead, kPuffUp);
    dPa_c::Spawn(254, at.x, at.y, at.z);
    dPa_c::Spawn(255, at.x, at.y, at.z);
}

// ---- Warps ----

void Player::CheckWarp() {
    // In ST_WAIT the request is copied into the player and the byte is left as it is;
    // EnterPendingWarp acts on the copy later. In any other state the request is dropped: the
    // local player's byte keeps only the bits of kWarpKeptBits, another player's is zeroed.
    u8* warp = game_player_warp_byte(mPlayerNo);
    if (!warp || !*warp) return;
    if (IsInState(ST_WAIT)) {
        mStateFlags |= kFlagWarp;
        mTeleportId = *warp;
        return;
    }
    *warp = mPlayerNo == GetLocalPlayerIndex() ? u8(*warp & kWarpKeptBits) : 0;
}

s32 Player::EnterPendingWarp() {
    if (!(mStateFlags & kFlagWarp)) return 0;
    // The flag is cleared before the state changes, so one request starts one teleport.
    mStateFlags &= u16(~kFlagWarp);
    ChangeState(ST_TELEPORT);
    return 1;
}

// ---- Looking ----

void Player::UpdateLookToggle() {
    // This runs before the key test, so leaving these states drops a pending look even when
    // nothing is pressed.
    if (!in_any(this, {ST_WALK, ST_WAIT, ST_PUSH, ST_LOOK, ST_INERT})) mStateFlags &= u16(~kFlagLook);
    if (!look_mode_allowed() || mIsNoControl || !pressed(kLookKey)) return;
    // Successive presses step 0 (off), 1 (the camera's look is on) and 2 (ST_LOOK requested
    // through kFlagLook); a press at 2 switches the look off. If the camera refuses at 0, the
    // toggle also goes to 2 but with mLookRefused set, and the next press plays the refusal sound
    // and returns to 0.
    switch (mLookToggle) {
    case 0:
        if (camera_look_flag(local_camera(this), true)) {
            interface_sound(kLookOnSound);
            mLookToggle = 1;
        } else {
            mLookRefused = 1;
            mLookToggle = 2;
        }
        break;
    case 1:
        // In versus, with the giant form or outside these three states, the second press ends the
        // camera's look instead of going on to ST_LOOK.
        if (game_mode() != kVersus && !mGiantForm && in_any(this, {ST_WALK, ST_PUSH, ST_WAIT})) {
            mStateFlags |= kFlagLook;
            mLookToggle = 2;
        } else {
            toggle_to_zero(this);
        }
        break;
    default:
        if (mLookRefused) {
            interface_sound(kLookRefusedSound);
            mLookRefused = 0;
            mLookToggle = 0;
        } else {
            toggle_to_zero(this);
        }
        break;
    }
}

s32 Player::EnterLookIfAsked() {
    // Unlike the warp's flag, this one is not cleared here; toggle_to_zero reads it to tell that
    // the look is still on.
    if (!(mStateFlags & kFlagLook)) return 0;
    ChangeState(ST_LOOK);
    return 1;
}

s32 Player::LookUpWarp() {
    // Needs at least 14 stars, the right floor, and the pitch that UpdateLookAngles stored. That
    // pitch is three quarters of 0x4000 minus the camera's, so 7168 is met once the camera's pitch
    // reaches 6826. A player who is not local gets 12288 there and does not pass.
    if (mFloorKind != kLookFloor || NumStars() <= kLookStars || mHeadAngles[2] > kLookPitchMost) return 0;
    const u16 record = GetPlayerRecordAngle(mPlayerNo);
    if (AngleDiffAbs(record, 0) > kLookFacingWithin) return 0;
    LoadLevelWithReturnRule(31, 0, 14, 0, 0);
    game_level_change_word_set(kLookWarpWord);
    interface_sound(30);
    return 1;
}

void Player::UpdateLookAngles() {
    mHeadLookMode = 2;
    // The cast through u16 to s16 wraps the difference to the shorter way round before it is
    // clamped. At the limit the head turns 10922 * 3 / 4 = 8191, about 45 degrees.
    const s16 offset = clamp16(s16(u16(rotation[1] - GetPlayerRecordAngle(mPlayerNo) - 0x8000)), -kLookYawMost,
                               kLookYawMost);
    mHeadAngles[1] = s16(offset * 3 / 4);
    const s32 pitch = mPlayerNo == GetLocalPlayerIndex() ? 0x4000 - camera_pitch(game_current_camera()) : 0x4000;
    mHeadAngles[2] = s16(pitch * 3 / 4);
}

// Moves one step per call, so it has to be called again until it returns 1, when pitch and yaw
// have both arrived. The head takes only the pitch; the yaw turns the whole player through
// rotation[1]. A point above the player gives a negative pitch.
s32 Player::TurnHeadToPoint(const Vec3* point) {
    mEventPoint = *point;
    const Vec3 head{position.x, position.y, position.z};
    const fx32 flat = Vec3::HorzDist(&head, &mEventPoint);
    const s16 pitch = s16(cstd::atan2(position.y - mEventPoint.y, flat));
    ApproachLinearShort(&mHeadAngles[0], pitch, 512);
    const u16 yaw = u16(cstd::atan2(mEventPoint.x - position.x, mEventPoint.z - position.z));
    u16 facing = rotation[1];
    ApproachAngle(&facing, yaw, 4, 4096, 512);
    rotation[1] = facing;
    mHeadLookMode = 3;
    return mHeadAngles[0] == pitch && facing == yaw ? 1 : 0;
}

s32 Player::SetTalkLookPoint(const Vec3* point) {
    // The point is taken only in the first step of a talk; later calls return 0 and leave the
    // current point alone.
    if (!IsInState(ST_TALK) || mStep != 0) return 0;
    mEventPoint = *point;
    mSubStep = 1;
    return 1;
}

// ---- The climbing node ----

s32 Player::AttachToNode(ClimbNode* node) {
    if (!node) return 0;
    // A grab needs movement: a jump still in the air or one of the listed states. The let_go test
    // keeps a player who has just dropped from a node from catching it again during that fall.
    const bool moving = (mAirborne && mJumped) || in_any(this, {ST_CANNON, ST_DIVE, ST_DIVE_SLIDE, ST_FLY});
    const bool let_go = IsInState(ST_FALL) && WasInState(ST_CLIMB);
    if (IsInState(ST_WALK) || mHoldTimer || mTarget || mPoleNode || mHeldObj || mHurtReact ||
        mIsNoControl || mInWater || mGiantForm || !moving || let_go || (climb_node_flags(node) & kNodeNoGrab))
        return 0;
    Vec3 at;
    climb_node_point(node, &at);
    // Lifts a player who is too low to 100 units under the node's point: with the point at 500, a
    // height of 350 becomes 400. The comparison is in 64 bits so that the subtraction cannot
    // overflow for a very low point.
    if (s64(position.y) < s64(at.y) - kNodeBelow) position.y = at.y - kNodeBelow;
    mPoleNode = node;
    ChangeState(ST_CLIMB);
    return 1;
}

void Player::DetachFromNode() {
    mPoleNode = nullptr;
    // Swaps the two kind bits and restores the cylinder's standing size, so that nothing of the
    // climb's collision setup outlasts the node.
    mBodyCyl.kind = (mBodyCyl.kind & ~kCylNoControl) | kCylOffNode;
    mBodyCyl.radius = kBodyRadius;
    mBodyCyl.height = kBodyHeight;
}

void Player::ClimbVoice() {
    if (!IsPlayingAnim(36)) return;
    // mEventFlag allows one sound per pass of the animation: it is set when the sound plays in the
    // first eight frames and cleared from frame 8 on, ready for the next loop.
    if (anim_frame(this) >= 8) {
        mEventFlag = 0;
        return;
    }
    if (mEventFlag) return;
    const bool spinning = mPoleNode && (climb_node_flags(mPoleNode.get()) & kNodeSpinning);
    sound(this, spinning ? 13 : 176);
    mEventFlag = 1;
}

void Player::ClimbSlideSound() {
    const bool spinning = mPoleNode && (climb_node_flags(mPoleNode.get()) & kNodeSpinning);
    // The loop's parameter is the size of the turn rate over 16, capped at 256: a rate of -800
    // gives 50, one of 5000 gives 256.
    s32 value = mTurnRate / 16;
    if (value < 0) value = -value;
    if (value > 256) value = 256;
    mFootstepHandle = Sound::PlayLoopingWithParam(mFootstepHandle, 0, spinning ? 0x105 : 0x107, 0xFFFF, u32(value),
                                                     &cameraPosition.x, 0);
}

void Player::ClimbParticles() {
    ClimbNode* node = mPoleNode.get();
    if (!node || !(climb_node_flags(node) & kNodeSpinning)) return;
    // No particles appear until mEventMessage, the player's place along the node, reaches a
    // quarter of its length. The effect then depends on the level, and level 16 has none.
    if (s64(mEventMessage) < s64(climb_node_length(node)) / 4) return;
    u32 effect = 185;
    if (level() == 6) effect = 184;
    else if (level() == 10 || level() == 19) effect = 186;
    else if (level() == 16) return;
    mEffectHandle3 = dPa_c::SpawnOrMove(mEffectHandle3, effect, position.x, position.y + kClimbParticleUp,
                                           position.z, nullptr, nullptr);
}

s32 Player::SeparatePlayersOnNode() {
    if (!(mBodyCyl.hitFlags & kCylTouchedPlayer) || !mPoleNode) return 0;
    dActor_c* a = dActor_c::FindWithUniqueId(mBodyCyl.hitOwnerId);
    if (!a || a->profileId != kPlayerClassId) return 0;
    Player* o = static_cast<Player*>(a);
    if (!o->mPoleNode) return 0;
    // A player whose mMoveTimer is running falls off rather than being moved apart; when both have
    // one, it is this player. Only this case returns 1.
    if (mMoveTimer || o->mMoveTimer) {
        (mMoveTimer ? this : o)->ChangeState(ST_FALL);
        return 1;
    }
    const bool p_moves = velocity.y != 0, o_moves = o->velocity.y != 0;
    // The total separation is the same whether one or both are moving. With a push of 0x1000, two
    // moving players shift 0x2000 each in opposite directions, while a single mover has c doubled
    // and shifts 0x4000 alone. If neither moves, nothing changes.
    fx32 c = mBodyCyl.push.y < 0 ? -mBodyCyl.push.y : mBodyCyl.push.y;
    if (p_moves != o_moves) c *= 2;
    if (p_moves) {
        mEventMessage += 2 * c;
        velocity.y = 0;
        mTurnRate = 0;
    }
    if (o_moves) {
        o->mEventMessage -= 2 * c;
        o->velocity.y = 0;
        o->mTurnRate = 0;
    }
    return 0;
}

s32 Player::ClimbTimeout() {
    // The fall comes as soon as the timer is nonzero, not when it runs out.
    if (!mMoveTimer) return 0;
    ChangeState(ST_FALL);
    return 1;
}

void Player::SpinOnNode() {
    const s32 x = player_moves::pad().stickX;
    // The limit follows the stick, so releasing it stops the spin at once. A full stick of 4096
    // adds 128 per call up to a limit of 1152, reached in nine calls from rest.
    const s32 limit = rounded(x < 0 ? -x : x, 1152);
    s32 rate = mTurnRate + rounded(x, 128);
    if (rate > limit) rate = limit;
    if (rate < -limit) rate = -limit;
    mTurnRate = s16(rate);
}

// ---- The shell ride ----

s32 Player::StartShellRide(dActor_c* target) {
    if (mTarget) return 0;
    // The special forms and the mouth power are ended before the ride begins, so ST_SHELL_RIDE is
    // entered without them.
    if (mExtraBodyForm || mTextureForm) {
        EndTextureForm();
        EndExtraBodyForm();
    }
    if (mMouthPower) EndMouthPower();
    mTarget = target;
    ChangeState(ST_SHELL_RIDE);
    return 1;
}

void Player::EndShellRide() {
    dActor_c* target = mTarget.get();
    if (!target) return;
    TarrakShell::ReleaseRider(target);
    ChangeState(ST_WALK);
}

void Player::LeanOnShell(u16 target_yaw) {
    const s32 turn = s16(u16(target_yaw - motionAngle[1]));
    // The lean grows with both speed and turn: at horzSpeed 0xC000 the factor is 1, so a turn of
    // 8192 is cut to 6144. The forward pitch at that speed is 2040. Both are approached gradually,
    // and the head gets the opposite lean.
    const s16 lean = clamp16(rounded(horzSpeed / 12, turn), -6144, 6144);
    u16 l = u16(mLean);
    ApproachAngle(&l, u16(lean), 8, 512, 32);
    mLean = s16(l);
    rotation[2] = u16(mLean);
    mHeadAngles[0] = s16(-mLean);
    const s16 pitch = clamp16(rounded(horzSpeed, 170), 0, 4096);
    u16 lp = u16(mLeanPitch);
    ApproachAngle(&lp, u16(pitch), 8, 512, 32);
    mLeanPitch = s16(lp);
    mHeadLookMode = 1;
    mBodyLift = kShellLift;
}

// ---- Hanging ----

s32 Player::ProbeHangCeiling() {
    // Looks from 100 to 180 units above the player and accepts only a surface of the hanging kind;
    // any other hit, or none, gives kNoHeight. Only the local player's camera is told the
    // surface's attribute.
    dBgCh_Lin line;
    const Vec3 from{position.x, position.y + kHangFrom, position.z};
    const Vec3 to{position.x, position.y + kHangTo, position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    if (!dBgCh_Lin::Check(&line) || s32(line.info.clps.GetField19()) != kHangKind) return kNoHeight;
    if (void* camera = local_camera(this)) camera_ceiling_attribute(camera, line.info.clps.GetField15());
    return line.hitPoint.y;
}

void Player::ClearSpeeds() { gravity = velocity.y = horzSpeed = 0; }

// The hit-cylinder pass's separation of a player from a node it pushed into:
// only an actor that is a PLAYER separates.
void Player_SeparateOnNodeById(u32 unique_id, dCc_c*) {
    dActor_c* actor = dActor_c::FindWithUniqueId(unique_id);
    if (actor && actor->profileId == kPlayerProfileId) static_cast<Player*>(actor)->SeparatePlayersOnNode();
}
