// The scripted states: the free movement mode, the teleport between the
// level's recorded points, the versus respawn, the pose, the ending's
// scripted flight and the look-around state.
#include <cstdio>

#include "hal/sdat/sound_game_services.h"
#include "src/collision/bg_check.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr fx32 kFreeSpeed = 5 * U, kFreeRise = 40 * U;
constexpr u8 kFadeSteps = 16, kAlphaFull = 31, kAlphaLast = 30;
constexpr fx32 kDeepBelow = 100 * U;
constexpr fx32 kRespawnAbove = 1000 * U, kRespawnGravity = -4 * U;
constexpr u16 kRespawnTimer = 10, kRespawnFade = 38;
constexpr u16 kPostTeleport = 60;
constexpr u16 kLookLeaveKeys = 0x8F03;
constexpr u8 kLookModeOn = 0x80;

// A player of another console gets null here, so the camera calls in this file name a camera only
// for the local player.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}
bool local(const Player* p) { return p->mPlayerNo == GetLocalPlayerIndex(); }

// Record k of the level's teleport points: x, y, z whole units, then the area
// in the low nibble and the yaw in sixteenths of a turn above it. False when
// the level has no such record (one line).
bool teleport_point(u32 k, Vec3* at, s8* area, u16* yaw) {
    const auto records = data_table<const u8[8]>("level.teleport_points");
    // k counts from 0 while the printed number counts from 1. The outputs are untouched on
    // failure, so the caller must test the result before using them.
    if (k >= records.count) {
        std::fprintf(stderr, "[player] teleport point %u is past the level's %u points: the player stays\n",
                     unsigned(k) + 1, unsigned(records.count));
        return false;
    }
    const u8* r = records[k];
    // The bytes are joined low byte first and then made signed, so points with negative
    // coordinates survive.
    auto s16_at = [r](int o) { return s16(u16(r[o] | (r[o + 1] << 8))); };
    *at = Vec3{fx32(s16_at(0)) * U, fx32(s16_at(2)) * U, fx32(s16_at(4)) * U};
    // Kept unsigned so that the division brings in no sign bits. A word of 0x0043 gives area 3 and
    // yaw 0x4000, a quarter turn.
    const u16 w = u16(s16_at(6));
    *area = s8(w & 15);
    *yaw = u16((w / 16) << 12);
    return true;
}

bool water_above(const Player* p, fx32 at_least) {
    // An unknown water height counts as no water. The difference is taken in 64 bits so that
    // far-apart heights cannot overflow.
    return p->mWaterY != kNoHeight && s64(p->mWaterY) - s64(p->position.y) >= at_least;
}

}  // namespace

namespace player_states {

// ---- ST_FREE_MOVE ----

s32 FreeMoveInit(Player* p) {
    p->SetNoControl();
    p->horzSpeed = p->velocity.y = p->gravity = 0;
    return 1;
}

s32 FreeMoveMain(Player* p) {
    // Speed is rebuilt from nothing on every run, so letting go of the stick stops the player at
    // once. Height changes go straight to the position instead, and holding both keys cancels out.
    p->horzSpeed = p->velocity.y = 0;
    p->mBgContacts = 0;
    if (stick() > 0) {
        p->motionAngle[1] = u16(p->mDesiredYaw);
        p->horzSpeed = mul(kFreeSpeed, stick());
    }
    if (held(kKeyJump)) p->position.y += kFreeRise;
    if (held(kKeyAttack)) p->position.y -= kFreeRise;
    if (held(kKeyCrouch)) p->ChangeState(ST_WALK);
    return 1;
}

// ---- ST_TELEPORT ----

s32 TeleportInit(Player* p) {
    p->SetNoControl();
    p->mSubStep = 0;
    p->mStep = 0;
    p->horzSpeed = 0;
    anim_loop(p, 71);
    sound(p, 25);
    return 1;
}

s32 TeleportMain(Player* p) {
    if (p->mStep == 0) {
        // The way out runs in order: mAlpha falls to 1, mSubStep climbs to 16, and only then is
        // the player moved, when the screen is darkest. From an mAlpha of 31 that is 30 runs, then
        // 16, then the move.
        if (p->mAlpha >= 2) {
            --p->mAlpha;
        } else if (p->mSubStep < kFadeSteps) {
            ++p->mSubStep;
        } else {
            Vec3 at;
            s8 area;
            u16 yaw;
            // mTeleportId counts from 1 and 0 means no target. With no target or no record the
            // player stays put, but the way back in still runs, so the state always ends.
            if (p->mTeleportId && teleport_point(u32(p->mTeleportId) - 1, &at, &area, &yaw)) {
                p->position = p->prevPosition = at;
                p->area = area;
                p->rotation[1] = p->motionAngle[1] = yaw;
                // Both heights belong to the old place. Until they are measured again, water_above
                // answers false.
                p->mGroundY = p->mWaterY = kNoHeight;
            }
            p->mAlpha = 0;
            camera_enter_player_view(local_camera(p), p, PlayerCameraView::Teleport, 0);
            voice(p, 25);
            sound(p, 25);
            p->mStep = 1;
        }
    } else if (p->mSubStep > 0) {
        // mSubStep is still 16 only on the first run after the move, so the water is tested once,
        // and it must lie more than 100 units above the player.
        if (p->mSubStep == kFadeSteps && water_above(p, kDeepBelow + 1)) p->mInWater = 1;
        --p->mSubStep;
    } else {
        ++p->mAlpha;
        CopyLocalPlayerFlags(p->mPlayerNo);
        if (p->mAlpha > kAlphaLast) {
            p->mAlpha = kAlphaFull;
            p->ChangeState(water_above(p, kDeepBelow) && p->mGroundY != kNoHeight ? ST_SWIM : ST_WALK);
            game_teleport_lock_set(1);
            game_post_teleport_timer_set(kPostTeleport);
            Sound::PlayBank2(36);
        }
    }
    // One counter drives the darkness both ways, up to 16 before the move and back to 0 after it.
    screen_darkness_set(p->mSubStep);
    return 1;
}

// ---- ST_RESPAWN ----

s32 RespawnInit(Player* p) {
    p->SetNoControl();
    p->position = Vec3{p->mSpawnPos.x, p->mSpawnPos.y + kRespawnAbove, p->mSpawnPos.z};
    p->prevPosition = p->position;
    p->rotation[1] = p->motionAngle[1] = u16(p->mSpawnYaw);
    p->mBodyCylOn = 1;
    p->mSkipBgResponse = 0;
    camera_enter_player_view(local_camera(p), p, PlayerCameraView::Respawn, 0);
    anim_once(p, 84);
    // The fall is measured from the new height, not from wherever the player was before.
    p->mFallTop = p->position.y;
    p->mTimer = kRespawnTimer;
    p->mStep = 0;
    p->horzSpeed = p->velocity.y = 0;
    return 1;
}

s32 RespawnMain(Player* p) {
    switch (p->mStep) {
    case 0:
        // The player hangs in the air until the timer reads 1, and gravity starts on that run.
        // Nothing in this state lowers mTimer or mWait.
        if (p->mTimer == 1) {
            p->gravity = kRespawnGravity;
            if (local(p)) {
                respawn_fade(true);
                p->mWait = kRespawnFade;
            }
        }
        if (p->mTimer == 0 && !p->mAirborne) {
            anim_once(p, 85);
            p->mStep = 1;
        }
        break;
    case 1:
        if (anim_ended(p)) {
            anim_loop(p, 71);
            p->mStep = 2;
        }
        break;
    default:
        if (p->mWait == 0) {
            if (local(p)) respawn_fade(false);
            p->ChangeState(ST_WAIT);
        }
        break;
    }
    return 1;
}

// ---- ST_POSE ----

s32 PoseInit(Player* p) {
    p->mPoseFlag = 0;
    anim_once(p, 178);
    p->mStep = 0;
    return 1;
}

s32 PoseMain(Player* p) {
    // Step 1 holds animation 180. This state never raises mStep from 1 to 2, so the change to 181
    // waits for other code to do it.
    if ((p->mStep == 0 || p->mStep == 2) && anim_ended(p)) {
        anim_loop(p, p->mStep == 0 ? 180 : 181);
        ++p->mStep;
    }
    return 1;
}

// ---- ST_SCRIPTED_FLIGHT ----

s32 ScriptedFlightInit(Player* p) {
    p->SetNoControl();
    p->mFreezeTimers = 1;
    p->mSubStep = 0;
    p->mPhase = 0;
    anim_once(p, 84);
    return 1;
}

s32 ScriptedFlightMain(Player* p) { return p->RunEndingPhase(); }

// ---- ST_LOOK ----

s32 LookInit(Player* p) {
    p->horzSpeed = p->velocity.y = 0;
    camera_enter_player_view(local_camera(p), p, PlayerCameraView::Look, 0);
    anim_loop(p, 71);
    if (u8* entry = game_look_byte(1)) *entry = 0;
    return 1;
}

s32 LookMain(Player* p) {
    const u8* mode = game_look_byte(0);
    if (mode && (*mode & kLookModeOn)) {
        // Leaving takes two runs: a key press or being airborne clears the flag below, and the
        // next run finds it clear and walks.
        if (!(p->mStateFlags & kFlagLook)) {
            p->ChangeState(ST_WALK);
            player_hand_frame_reset(p);
            p->motionAngle[1] = p->rotation[1];
            return 1;
        }
        if (p->mAirborne) p->mStateFlags &= u16(~kFlagLook);
        p->UpdateLookAngles();
        if (p->LookUpWarp()) return 1;
        if (pressed(kLookLeaveKeys)) p->mStateFlags &= u16(~kFlagLook);
    }
    p->AdvanceAnim();
    return 1;
}

s32 LookCleanup(Player* p) {
    // Both the mode bit and the state flag are dropped on every way out, including the warp, so
    // neither is left set for the next look.
    if (u8* mode = game_look_byte(0)) *mode &= u8(~kLookModeOn);
    p->mStateFlags &= u16(~kFlagLook);
    return 1;
}

}  // namespace player_states
