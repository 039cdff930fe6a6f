// ST_SPECIAL's mode routines: the star dance and the exit after a star, the
// turns, the pose's end, the drawing away into another level, the walk to a
// point, the growth into the giant form, the star's appearance and its talk,
// the messages, the star or cap caught and the cap put back on, the look at a
// point.
#include <cstdio>

#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_events.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 kBelowSurface = 80 * kOne;
constexpr fx32 kPointStep = 8 * kOne, kDrawnHeight = 400 * kOne, kRiseMin = 16 * kOne, kRiseMax = 100 * kOne;
constexpr fx32 kShrink = kOne / 32;
constexpr fx32 kGrowStep = 240, kGrowSnap = 12048, kGiantScale = 3 * kOne;
constexpr fx32 kArrive = 10 * kOne, kSecondPointAhead = 300 * kOne;
constexpr fx32 kSlowWalk = 2 * kOne;
constexpr s32 kMusicVolume = 20;
constexpr fx32 kMusicRate = 87654;
constexpr fx32 kTalkUp = 150 * kOne, kTalkAhead = 100 * kOne;
// A talk of the player with itself ends as the star milestones' does: the
// screen blend released.
constexpr u32 kSelfTalkEnd = 2;
constexpr fx32 kSparkleAbove = 60 * kOne, kLookFrom = 100 * kOne;
constexpr u16 kStarProfile = 178, kCapProfile = 269;
constexpr u32 kHintOnceFlag6 = 0x10000000;
constexpr s8 kStarKeyLevels[5] = {36, 38, 45, 47, 49};
constexpr s8 kStarReturnLevels[5] = {2, 4, 50, 3, 5};
constexpr u8 kStarReturnEntrances[5] = {10, 9, 3, 0, 11};

bool on_ground(const Player* p) { return !p->mAirborne || p->mInWater; }
void walk_or_swim(Player* p) { Player::ChangeState(p, p->mInWater ? ST_SWIM : ST_WALK); }
void music_fade(s32 volume) { Sound::SetMusicFadeTarget(volume, kMusicRate); }
void scale_all(Player* p, fx32 s) { p->classVector = Vec3{s, s, s}; }

u16 yaw_to(const Player* p, const Vec3& point) {
    return u16(cstd::atan2(point.x - p->position.x, point.z - p->position.z));
}
s64 horizontal_distance(const Player* p, const Vec3& point) { return Vec3::HorzDist(&p->position, &point); }

void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

}  // namespace

void Player::EndEventSequence(Player* p) {
    if (p->mStayInEvent) p->mStep = 19;
    else ChangeState(p, ST_WALK);
}

s32 Player::EventMode0(Player* p) {
    if (p->mAirborne && !p->mInWater) return 0;
    p->velocity.y = 0;
    const u8 k = p->mSpecialKind;
    if (k <= 3 || k == 17) {
        StartStarDance(p);
    } else if (k == 8) {
        anim_once(p, 107);
        p->mStep = 9;
    } else {
        anim_loop(p, 71);
        p->mStep = 3;
    }
    return 0;
}

s32 Player::EventMode1(Player* p) {
    p->velocity.y = 0;
    if (p->mTimer == 0) {
        if (anim_passes(p, 32)) p->mTimer = 60;
        return 0;
    }
    if (p->mTimer != 1) return 0;
    PendingLevelState& pl = pending_level();
    if (p->mSpecialKind == 0 && level() == 33) {
        pl.returnLevel = 4;
        pl.returnEntrance = 7;
    }
    if (p->mSpecialKind == 3)
        for (int i = 0; i < 5; ++i)
            if (level() == kStarKeyLevels[i]) {
                pl.returnLevel = kStarReturnLevels[i];
                pl.returnEntrance = kStarReturnEntrances[i];
            }
    ExitLevelAfterStar();
    p->mStep = 6;
    return 0;
}

s32 Player::EventWaterFloat(Player* p) {
    if (!p->mInWater) return 0;
    p->velocity.y = GetBuoyancySpeed(p);
    if (p->mWaterY != kNoHeight && s64(p->position.y) > s64(p->mWaterY) - kBelowSurface) {
        p->position.y = p->mWaterY - kBelowSurface;
        if (p->velocity.y > 0) p->velocity.y = 0;
    }
    return 0;
}

s32 Player::EventMode4(Player* p) {
    const bool five = p->mStep == 5;
    ApproachLinearShort(&p->mTurnRate, five ? s16(0x4000) : s16(4096), five ? 256 : 1024);
    p->mHeadLookMode = 2;
    p->mHeadAngles[0] = 0;
    p->mHeadAngles[1] = 0;
    p->mHeadAngles[2] = p->mTurnRate;
    if (five && p->mTurnRate == 0x4000) {
        ChangeState(p, ST_WALK);
        return 1;
    }
    return 0;
}

s32 Player::EventMode7(Player* p) {
    if (!anim_ended(p)) return 0;
    p->mPoseFlag = 0;
    anim_loop(p, 71);
    if (game_level_request_active()) p->mStayInEvent = 1;
    EndEventSequence(p);
    return 1;
}

s32 Player::EventMode10(Player* p) {
    if (IsCharacterChangeActive(p)) return 0;
    if (p->mPhase == 0) {
        RequestHint(p, 6);
        p->mPhase = 1;
        return 0;
    }
    walk_or_swim(p);
    return 1;
}

s32 Player::EventMode11(Player* p) {
    if (IsPlayingAnim(p, 86) && anim_passes(p, 0)) sound(p, 6);
    Vec3 flat{p->mEventPoint.x, p->position.y, p->mEventPoint.z};
    Vec3_ApproachLinear(&p->position, &flat, kPointStep);
    if (p->mGroundY != kNoHeight) {
        const s64 target = s64(p->mGroundY) + kDrawnHeight;
        s64 step = (target - p->position.y) / 8;
        const s64 mag = step < 0 ? -step : step;
        if (mag < kRiseMin) step = step < 0 ? -kRiseMin : kRiseMin;
        if (mag > kRiseMax) step = step < 0 ? -kRiseMax : kRiseMax;
        const s64 left = target - p->position.y;
        p->position.y = fx32((step < 0 ? (left > step ? left : step) : (left < step ? left : step)) + p->position.y);
    }
    if (p->position.x == p->mEventPoint.x && p->position.z == p->mEventPoint.z) {
        p->mStep = 12;
        anim_loop(p, 86);
    }
    return 0;
}

s32 Player::EventMode12(Player* p) {
    scale_all(p, p->classVector.x > kShrink ? p->classVector.x - kShrink : 0);
    if (!anim_passes(p, 1)) return 0;
    if (!p->mEventFlag) {
        p->mEventFlag = 1;
        return 0;
    }
    anim_once(p, 67);
    p->mStep = 13;
    p->rotation[0] = 0x4000;
    p->gravity = -4 * kOne;
    sound(p, 26);
    return 0;
}

s32 Player::EventMode13(Player* p) {
    scale_all(p, p->classVector.x > kShrink ? p->classVector.x - kShrink : 0);
    if (p->mAirborne) return 0;
    EnterLevel12();
    p->mStep = 6;
    return 0;
}

s32 Player::EventMode14(Player* p) {
    if (p->mTimer) return 0;
    p->horzSpeed = 10 * kOne;
    p->mStep = 15;
    return 0;
}

s32 Player::EventMode15(Player* p) {
    anim_loop(p, 72, p->horzSpeed < kSlowWalk ? 1024 : p->horzSpeed / 8);
    p->rotation[1] = p->motionAngle[1] = yaw_to(p, p->mEventPoint);
    if (horizontal_distance(p, p->mEventPoint) > kArrive) return 0;
    if (p->mEventFlag) {
        EndEventSequence(p);
        return 1;
    }
    p->mEventFlag = 1;
    p->mEventPoint = ahead(p->mRootPointCopy, u16(p->mRollTarget), kSecondPointAhead);
    return 0;
}

s32 Player::EventMode16(Player* p) {
    if (anim_passes(p, 95)) Sound::PlayBank3(59, &p->cameraPosition.x);
    if (anim_passes(p, 60)) Sound::PlayBank3(66, &p->cameraPosition.x);
    if (!anim_ended(p)) return 0;
    EndEventSequence(p);
    anim_loop(p, 71);
    p->mPoseFlag = 0;
    return 1;
}

s32 Player::EventMode17(Player* p) {
    fx32 s = p->classVector.x + kGrowStep;
    if (s >= kGrowSnap || s > kGiantScale) s = kGiantScale;
    scale_all(p, s);
    const fx32 up = mul(80 * kOne, s);
    if (anim_passes(p, 4)) dPa_c::Spawn(93, p->position.x, p->position.y + up, p->position.z);
    if (anim_passes(p, 2)) dPa_c::Spawn(94, p->position.x, p->position.y + up, p->position.z);
    if (anim_passes(p, 47)) {
        ClearNoControl(p);
        p->mMegaTimer = 600;
    }
    if (anim_frame(p) >= 47 && !p->mAirborne && !p->mInWater && TryStartWalking(p, walk_threshold())) return 1;
    if (!anim_ended(p)) return 0;
    ChangeState(p, p->mInWater ? ST_SWIM_SURFACE : ST_WALK);
    return 1;
}

s32 Player::EventMode18(Player* p) {
    music_fade(kMusicVolume);
    if (anim_passes(p, 64)) sound(p, 58);
    if (!anim_ended(p)) return 0;
    const Vec3 point = ahead(p->position, p->rotation[1], kTalkAhead, kTalkUp);
    const u8 stay = p->mStayInEvent;
    StartTalk(p, p, p->mEventFlag ? 41 : 392, &point, 0, kSelfTalkEnd);
    p->mStayInEvent = stay;
    game_talk_bit_set(true);
    p->mStateFlags |= 0x400;
    return 1;
}

s32 Player::EventMode20(Player* p) {
    if (p->mTimer) return 0;
    Message::Open(u16(p->mEventMessage));
    p->mStep = 21;
    return 0;
}

s32 Player::EventMode21(Player* p) {
    if (text_box_open()) return 1;
    game_event_lock_set(false);
    if (anim_ended(p)) walk_or_swim(p);
    return 0;
}

s32 Player::EventMode24(Player* p) {
    music_fade(kMusicVolume);
    dPa_c::Spawn(39, p->position.x, p->position.y + kSparkleAbove, p->position.z);
    if (!p->mEventFlag) {
        if (p->mTimer == 0) {
            p->horzSpeed = fx32(s64(p->horzSpeed) * 3936 / 4096);
            if (!p->mAirborne) {
                p->horzSpeed = 0;
                anim_once(p, 81);
                p->mEventFlag = 1;
            }
        } else if (p->mTimer == 1) {
            anim_loop(p, 86);
            p->horzSpeed = 26 * kOne;
            p->velocity.y = 56 * kOne;
            p->mAirborne = 1;
        }
        return 0;
    }
    if (!anim_ended(p)) return 0;
    const u8 c = CurrentCharacter(p);
    if (p->mSpecialKind == 16) {
        p->mStep = 25;
        p->mEventFlag = 0;
        anim_once(p, 153);
        if (c == kPello || c == kGarro) {
            fBase_c* cap = Actor::Spawn(kCapProfile, u32(c) * 256 + 15, &p->position, p->rotation, p->area, 0xFFFF);
            // The event's parameter word keeps the cap until it is put back on.
            p->mEventMessage = cap ? s32(static_cast<dActor_c*>(cap)->serialId) : 0;
        }
        if (c <= kBrusk) sound(p, 217 + c);
        return 0;
    }
    p->mEventMessage = 391;
    StartStarDance(p);
    if (fBase_c* star = Actor::Spawn(kStarProfile, 111, &p->position, p->rotation, p->area, 0xFFFF)) {
        star_hand_to_player(static_cast<dActor_c*>(star), p);
        interface_sound(45);
    }
    return 0;
}

s32 Player::EventMode25(Player* p) {
    const u8 c = CurrentCharacter(p);
    const u32 col = CharacterColumn(c);
    const u8* off = data_binding<const u8>("player.cap_off_frames");
    const u8* on = data_binding<const u8>("player.cap_on_frames");
    if (off && on && (c == kPello || c == kGarro)) {
        if (anim_passes(p, off[col])) p->mCapLost = 1;
        if (anim_passes(p, on[col])) p->mCapLost = 0;
    }
    if (!p->mEventFlag) {
        const u8* at = data_binding<const u8>("player.cap_message_frames");
        const u16* messages = data_binding<const u16>("player.cap_messages");
        if (at && messages && anim_passes(p, at[col])) {
            game_event_lock_set(true);
            if (dActor_c* cap = dActor_c::FindWithUniqueId(u32(p->mEventMessage))) cap->actorFlags &= ~0x800000u;
            Message::Open(messages[col]);
            p->mEventFlag = 1;
        }
        return 0;
    }
    if (text_box_open()) return 0;
    if (p->mEventMessage) {
        game_event_lock_set(false);
        if (dActor_c* cap = dActor_c::FindWithUniqueId(u32(p->mEventMessage))) cap->actorFlags |= 0x800000u;
        p->mEventMessage = 0;
    }
    if (anim_ended(p)) {
        ChangeState(p, ST_WALK);
        return 1;
    }
    return 0;
}

s32 Player::LookAtEventPoint(Player* p) {
    const Vec3 from{p->position.x, p->position.y + kLookFrom, p->position.z};
    const fx32 flat = Vec3::HorzDist(&from, &p->mEventPoint);
    const s16 pitch = s16(cstd::atan2(from.y - p->mEventPoint.y, flat));
    ApproachLinearShort(&p->mTurnRate, pitch, 1024);
    p->mHeadAngles[0] = p->mTurnRate;
    p->mHeadAngles[1] = 0;
    p->mHeadLookMode = 3;
    return 0;
}

// The look at the event point; its answer (always 0) is reported to the
// narrow-return hook when one is installed.
s32 Player::EventMode26(Player* p) {
    const s32 result = LookAtEventPoint(p);
    if (NarrowReturnHook hook = narrow_return_hook())
        hook(u32(result), u8(result), 1, "func_ov002_020c84b0", __builtin_return_address(0));
    return result;
}

s32 Player::EventModeDefault(Player* p) {
    if (p->mEventMessage != -1) {
        if (p->mInWater ? anim_ended(p) : anim_passes(p, 32)) {
            game_event_lock_set(true);
            p->mTimer = 20;
            p->mStep = 20;
            return 0;
        }
    }
    if (p->mStep != 9 || !anim_ended(p)) return 0;
    const u32* flags = save_record_view().flag_word;
    if (game_mode() != kVersus && !(flags && (*flags & kHintOnceFlag6)) && !game_unlock_bit0() &&
        game_last_change_dinnet_to_pello(p)) {
        p->mPhase = 0;
        camera_enter_player_view(local_camera(p), p, PlayerCameraView::PointLook, 0);
        p->mStep = 10;
        return 0;
    }
    walk_or_swim(p);
    return 1;
}

void Player::SpecialWaterFloat(Player* p) { EventWaterFloat(p); }

s32 Player::RunSpecialMode(Player* p, u8 mode) {
    switch (mode) {
    case 0: return EventMode0(p);
    case 1: return EventMode1(p);
    case 3:
    case 6: return EventWaterFloat(p);
    case 4:
    case 5: return EventMode4(p);
    case 7:
    case 8: return EventMode7(p);
    case 10: return EventMode10(p);
    case 11: return EventMode11(p);
    case 12: return EventMode12(p);
    case 13: return EventMode13(p);
    case 14: return EventMode14(p);
    case 15: return EventMode15(p);
    case 16: return EventMode16(p);
    case 17: return EventMode17(p);
    case 18: return EventMode18(p);
    case 20: return EventMode20(p);
    case 21: return EventMode21(p);
    case 24: return EventMode24(p);
    case 25: return EventMode25(p);
    case 26: return EventMode26(p);
    case 19:
    case 22:
    case 23: return 0;
    default: return mode <= 26 ? EventModeDefault(p) : 0;
    }
}
