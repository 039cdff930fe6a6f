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
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u16 kLookKey = 0x8000;
constexpr u32 kLookOnSound = 7, kLookOffSound = 6, kLookRefusedSound = 14;
constexpr u8 kWarpKeptBits = 0x8F;
constexpr s32 kLookFloor = 13, kLookStars = 13;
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

void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}
bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (Player::IsInState(p, s)) return true;
    return false;
}
bool look_mode_allowed() { return game_mode() == kVersus || (game_mode() != kMinigame && opening_seen()); }

s16 clamp16(s32 v, s32 lo, s32 hi) { return s16(v < lo ? lo : v > hi ? hi : v); }
s32 rounded(s32 a, s32 b) { return s32((s64(a) * b + 2048) >> 12); }

void toggle_to_zero(Player* p) {
    camera_look_flag(local_camera(p), false);
    interface_sound(kLookOffSound);
    p->mLookToggle = (p->mStateFlags & kFlagLook) || Player::IsInState(p, ST_LOOK) ? 2 : 0;
    p->mLookRefused = 0;
}

}  // namespace

// ---- Control and the small state tests ----

bool Player::HasControl(const Player* p) { return !p->mIsNoControl; }
bool Player::IsSpecial(const Player* p) { return IsInState(p, ST_SPECIAL); }
bool Player::IsDeadInPit(const Player* p) { return IsInState(p, ST_DEAD_PIT) && p->mStep == 1; }
bool Player::IsCeilingHanging(const Player* p) { return IsInState(p, ST_CEILING_HANG); }

// The pause stays shut while the local player dies or runs a level event (the
// star catch, the exits, the scripted moments of the special state): a pause
// there could leave the course past the death or before the star is saved.
// Without a local player no state forbids it.
bool Player_CanPauseNow() {
    const auto* p = static_cast<const Player*>(game_player_actor(GetLocalPlayerIndex()));
    if (!p) return true;
    return !Player::IsInState(p, ST_DEAD_HIT) && !Player::IsInState(p, ST_DEAD_PIT) && !Player::IsInState(p, ST_SPECIAL);
}

bool Player::CanStartCapEvent(const Player* p) {
    if (IsInState(p, ST_SPECIAL) && !(p->mStep == 19 && p->mStayInEvent)) return false;
    // The pick-up state's start test for kind 16, not forced.
    return !IsInState(p, ST_DEAD_HIT) && !IsInState(p, ST_DEAD_PIT) && !p->mIsNoControl;
}

s32 Player::RequestState60(Player* p) { return ChangeState(p, ST_SCRIPTED_FLIGHT); }
s32 Player::RequestWalk(Player* p) { return ChangeState(p, ST_WALK); }
s32 Player::RequestPose(Player* p) { return ChangeState(p, ST_POSE); }

s32 Player::PlayReactAnim(Player* p) {
    anim_once(p, 179);
    p->mStep = 2;
    return 2;
}

void Player::DinnetFlamePuff(Player* p) {
    p->mPhase = 1;
    if (CurrentCharacter(p) != kDinnet || IsInState(p, ST_SWIM_SURFACE)) return;
    sound(p, 188);
    voice(p, 47);
    const Vec3 at = ahead(p->position, p->rotation[1], kPuffAhead, kPuffUp);
    dPa_c::Spawn(254, at.x, at.y, at.z);
    dPa_c::Spawn(255, at.x, at.y, at.z);
}

// ---- Warps ----

void Player::CheckWarp(Player* p) {
    u8* warp = game_player_warp_byte(p->mPlayerNo);
    if (!warp || !*warp) return;
    if (IsInState(p, ST_WAIT)) {
        p->mStateFlags |= kFlagWarp;
        p->mTeleportId = *warp;
        return;
    }
    *warp = p->mPlayerNo == GetLocalPlayerIndex() ? u8(*warp & kWarpKeptBits) : 0;
}

s32 Player::EnterPendingWarp(Player* p) {
    if (!(p->mStateFlags & kFlagWarp)) return 0;
    p->mStateFlags &= u16(~kFlagWarp);
    ChangeState(p, ST_TELEPORT);
    return 1;
}

// ---- Looking ----

void Player::UpdateLookToggle(Player* p) {
    if (!in_any(p, {ST_WALK, ST_WAIT, ST_PUSH, ST_LOOK, ST_INERT})) p->mStateFlags &= u16(~kFlagLook);
    if (!look_mode_allowed() || p->mIsNoControl || !pressed(kLookKey)) return;
    switch (p->mLookToggle) {
    case 0:
        if (camera_look_flag(local_camera(p), true)) {
            interface_sound(kLookOnSound);
            p->mLookToggle = 1;
        } else {
            p->mLookRefused = 1;
            p->mLookToggle = 2;
        }
        break;
    case 1:
        if (game_mode() != kVersus && !p->mGiantForm && in_any(p, {ST_WALK, ST_PUSH, ST_WAIT})) {
            p->mStateFlags |= kFlagLook;
            p->mLookToggle = 2;
        } else {
            toggle_to_zero(p);
        }
        break;
    default:
        if (p->mLookRefused) {
            interface_sound(kLookRefusedSound);
            p->mLookRefused = 0;
            p->mLookToggle = 0;
        } else {
            toggle_to_zero(p);
        }
        break;
    }
}

s32 Player::EnterLookIfAsked(Player* p) {
    if (!(p->mStateFlags & kFlagLook)) return 0;
    ChangeState(p, ST_LOOK);
    return 1;
}

s32 Player::LookUpWarp(Player* p) {
    if (p->mFloorKind != kLookFloor || NumStars() <= kLookStars || p->mHeadAngles[2] > kLookPitchMost) return 0;
    const u16 record = GetPlayerRecordAngle(p->mPlayerNo);
    if (AngleDiffAbs(record, 0) > kLookFacingWithin) return 0;
    LoadLevelWithReturnRule(31, 0, 14, 0, 0);
    game_level_change_word_set(kLookWarpWord);
    interface_sound(30);
    return 1;
}

void Player::UpdateLookAngles(Player* p) {
    p->mHeadLookMode = 2;
    const s16 offset = clamp16(s16(u16(p->rotation[1] - GetPlayerRecordAngle(p->mPlayerNo) - 0x8000)), -kLookYawMost,
                               kLookYawMost);
    p->mHeadAngles[1] = s16(offset * 3 / 4);
    const s32 pitch = p->mPlayerNo == GetLocalPlayerIndex() ? 0x4000 - camera_pitch(game_current_camera()) : 0x4000;
    p->mHeadAngles[2] = s16(pitch * 3 / 4);
}

s32 Player::TurnHeadToPoint(Player* p, const Vec3* point) {
    p->mEventPoint = *point;
    const Vec3 head{p->position.x, p->position.y, p->position.z};
    const fx32 flat = Vec3::HorzDist(&head, &p->mEventPoint);
    const s16 pitch = s16(cstd::atan2(p->position.y - p->mEventPoint.y, flat));
    ApproachLinearShort(&p->mHeadAngles[0], pitch, 512);
    const u16 yaw = u16(cstd::atan2(p->mEventPoint.x - p->position.x, p->mEventPoint.z - p->position.z));
    u16 facing = p->rotation[1];
    ApproachAngle(&facing, yaw, 4, 4096, 512);
    p->rotation[1] = facing;
    p->mHeadLookMode = 3;
    return p->mHeadAngles[0] == pitch && facing == yaw ? 1 : 0;
}

s32 Player::SetTalkLookPoint(Player* p, const Vec3* point) {
    if (!IsInState(p, ST_TALK) || p->mStep != 0) return 0;
    p->mEventPoint = *point;
    p->mSubStep = 1;
    return 1;
}

// ---- The climbing node ----

s32 Player::AttachToNode(Player* p, ClimbNode* node) {
    if (!node) return 0;
    const bool moving = (p->mAirborne && p->mJumped) || in_any(p, {ST_CANNON, ST_DIVE, ST_DIVE_SLIDE, ST_FLY});
    const bool let_go = IsInState(p, ST_FALL) && WasInState(p, ST_CLIMB);
    if (IsInState(p, ST_WALK) || p->mHoldTimer || p->mTarget || p->mPoleNode || p->mHeldObj || p->mHurtReact ||
        p->mIsNoControl || p->mInWater || p->mGiantForm || !moving || let_go || (climb_node_flags(node) & kNodeNoGrab))
        return 0;
    Vec3 at;
    climb_node_point(node, &at);
    if (s64(p->position.y) < s64(at.y) - kNodeBelow) p->position.y = at.y - kNodeBelow;
    p->mPoleNode = node;
    ChangeState(p, ST_CLIMB);
    return 1;
}

void Player::DetachFromNode(Player* p) {
    p->mPoleNode = nullptr;
    p->mBodyCyl.kind = (p->mBodyCyl.kind & ~kCylNoControl) | kCylOffNode;
    p->mBodyCyl.radius = kBodyRadius;
    p->mBodyCyl.height = kBodyHeight;
}

void Player::ClimbVoice(Player* p) {
    if (!IsPlayingAnim(p, 36)) return;
    if (anim_frame(p) >= 8) {
        p->mEventFlag = 0;
        return;
    }
    if (p->mEventFlag) return;
    const bool spinning = p->mPoleNode && (climb_node_flags(p->mPoleNode.get()) & kNodeSpinning);
    sound(p, spinning ? 13 : 176);
    p->mEventFlag = 1;
}

void Player::ClimbSlideSound(Player* p) {
    const bool spinning = p->mPoleNode && (climb_node_flags(p->mPoleNode.get()) & kNodeSpinning);
    s32 value = p->mTurnRate / 16;
    if (value < 0) value = -value;
    if (value > 256) value = 256;
    p->mFootstepHandle = Sound::PlayLoopingWithParam(p->mFootstepHandle, 0, spinning ? 0x105 : 0x107, 0xFFFF, u32(value),
                                                     &p->cameraPosition.x, 0);
}

void Player::ClimbParticles(Player* p) {
    ClimbNode* node = p->mPoleNode.get();
    if (!node || !(climb_node_flags(node) & kNodeSpinning)) return;
    if (s64(p->mEventMessage) < s64(climb_node_length(node)) / 4) return;
    u32 effect = 185;
    if (level() == 6) effect = 184;
    else if (level() == 10 || level() == 19) effect = 186;
    else if (level() == 16) return;
    p->mEffectHandle3 = dPa_c::SpawnOrMove(p->mEffectHandle3, effect, p->position.x, p->position.y + kClimbParticleUp,
                                           p->position.z, nullptr, nullptr);
}

s32 Player::SeparatePlayersOnNode(Player* p) {
    if (!(p->mBodyCyl.hitFlags & kCylTouchedPlayer) || !p->mPoleNode) return 0;
    dActor_c* a = dActor_c::FindWithUniqueId(p->mBodyCyl.hitOwnerId);
    if (!a || a->profileId != kPlayerClassId) return 0;
    Player* o = static_cast<Player*>(a);
    if (!o->mPoleNode) return 0;
    if (p->mMoveTimer || o->mMoveTimer) {
        ChangeState(p->mMoveTimer ? p : o, ST_FALL);
        return 1;
    }
    const bool p_moves = p->velocity.y != 0, o_moves = o->velocity.y != 0;
    fx32 c = p->mBodyCyl.push.y < 0 ? -p->mBodyCyl.push.y : p->mBodyCyl.push.y;
    if (p_moves != o_moves) c *= 2;
    if (p_moves) {
        p->mEventMessage += 2 * c;
        p->velocity.y = 0;
        p->mTurnRate = 0;
    }
    if (o_moves) {
        o->mEventMessage -= 2 * c;
        o->velocity.y = 0;
        o->mTurnRate = 0;
    }
    return 0;
}

s32 Player::ClimbTimeout(Player* p) {
    if (!p->mMoveTimer) return 0;
    ChangeState(p, ST_FALL);
    return 1;
}

void Player::SpinOnNode(Player* p) {
    const s32 x = player_moves::pad().stickX;
    const s32 limit = rounded(x < 0 ? -x : x, 1152);
    s32 rate = p->mTurnRate + rounded(x, 128);
    if (rate > limit) rate = limit;
    if (rate < -limit) rate = -limit;
    p->mTurnRate = s16(rate);
}

// ---- The shell ride ----

s32 Player::StartShellRide(Player* p, dActor_c* target) {
    if (p->mTarget) return 0;
    if (p->mExtraBodyForm || p->mTextureForm) {
        EndTextureForm(p);
        EndExtraBodyForm(p);
    }
    if (p->mMouthPower) EndMouthPower(p);
    p->mTarget = target;
    ChangeState(p, ST_SHELL_RIDE);
    return 1;
}

void Player::EndShellRide(Player* p) {
    dActor_c* target = p->mTarget.get();
    if (!target) return;
    TarrakShell::ReleaseRider(target);
    ChangeState(p, ST_WALK);
}

void Player::LeanOnShell(Player* p, u16 target_yaw) {
    const s32 turn = s16(u16(target_yaw - p->motionAngle[1]));
    const s16 lean = clamp16(rounded(p->horzSpeed / 12, turn), -6144, 6144);
    u16 l = u16(p->mLean);
    ApproachAngle(&l, u16(lean), 8, 512, 32);
    p->mLean = s16(l);
    p->rotation[2] = u16(p->mLean);
    p->mHeadAngles[0] = s16(-p->mLean);
    const s16 pitch = clamp16(rounded(p->horzSpeed, 170), 0, 4096);
    u16 lp = u16(p->mLeanPitch);
    ApproachAngle(&lp, u16(pitch), 8, 512, 32);
    p->mLeanPitch = s16(lp);
    p->mHeadLookMode = 1;
    p->mBodyLift = kShellLift;
}

// ---- Hanging ----

s32 Player::ProbeHangCeiling(Player* p) {
    dBgCh_Lin line;
    const Vec3 from{p->position.x, p->position.y + kHangFrom, p->position.z};
    const Vec3 to{p->position.x, p->position.y + kHangTo, p->position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    if (!dBgCh_Lin::Check(&line) || s32(line.info.clps.GetField19()) != kHangKind) return kNoHeight;
    if (void* camera = local_camera(p)) camera_ceiling_attribute(camera, line.info.clps.GetField15());
    return line.hitPoint.y;
}

void Player::ClearSpeeds(Player* p) { p->gravity = p->velocity.y = p->horzSpeed = 0; }
