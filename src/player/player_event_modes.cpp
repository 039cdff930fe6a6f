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
// 1/32 of full size per frame, so a player at scale 1 reaches 0 after 32 frames, spread over modes
// 12 and 13.
constexpr fx32 kShrink = kOne / 32;
// 240 is added per frame up to 12288 (3.0). A sum of 12048 or more snaps to the end, so growth
// from 4096 takes 34 frames and finishes exactly on 3.0.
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
// The three tables run in parallel and must keep the same order: level 45 at index 2 returns to
// level 50 by entrance 3.
constexpr s8 kStarKeyLevels[5] = {36, 38, 45, 47, 49};
constexpr s8 kStarReturnLevels[5] = {2, 4, 50, 3, 5};
constexpr u8 kStarReturnEntrances[5] = {10, 9, 3, 0, 11};

bool on_ground(const Player* p) { return !p->mAirborne || p->mInWater; }
void walk_or_swim(Player* p) { p->ChangeState(p->mInWater ? ST_SWIM : ST_WALK); }
void music_fade(s32 volume) { Sound::SetMusicFadeTarget(volume, kMusicRate); }
void scale_all(Player* p, fx32 s) { p->classVector = Vec3{s, s, s}; }

// The angle is measured from +z toward +x and wraps in 16 bits, the form rotation[1] uses.
u16 yaw_to(const Player* p, const Vec3& point) {
    return u16(cstd::atan2(point.x - p->position.x, point.z - p->position.z));
}
s64 horizontal_distance(const Player* p, const Vec3& point) { return Vec3::HorzDist(&p->position, &point); }

// Null for a player who is not the local one, so that another player's event does not name this
// screen's camera.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

}  // namespace

// An event that must not give control back goes to the idle mode 19; otherwise the player walks.
void Player::EndEventSequence() {
    if (mStayInEvent) mStep = 19;
    else ChangeState(ST_WALK);
}

// Holds until the player stands or is in water, then picks the follow-up by event kind: the star
// dance, mode 9 with its closing animation, or mode 3, which only floats in water.
s32 Player::EventMode0() {
    if (mAirborne && !mInWater) return 0;
    velocity.y = 0;
    const u8 k = mSpecialKind;
    if (k <= 3 || k == 17) {
        StartStarDance();
    } else if (k == 8) {
        anim_once(this, 107);
        mStep = 9;
    } else {
        anim_loop(this, 71);
        mStep = 3;
    }
    return 0;
}

s32 Player::EventMode1() {
    velocity.y = 0;
    // A timer of 0 means the wait has not started; frame 32 of the animation starts it at 60. The
    // exit therefore fires at 1, since at 0 the routine would be waiting for the frame again.
    if (mTimer == 0) {
        if (anim_passes(this, 32)) mTimer = 60;
        return 0;
    }
    if (mTimer != 1) return 0;
    // The return level and entrance are replaced before ExitLevelAfterStar so that they are in
    // place for the exit. Levels outside these cases keep the values already pending.
    PendingLevelState& pl = pending_level();
    if (mSpecialKind == 0 && level() == 33) {
        pl.returnLevel = 4;
        pl.returnEntrance = 7;
    }
    if (mSpecialKind == 3)
        for (int i = 0; i < 5; ++i)
            if (level() == kStarKeyLevels[i]) {
                pl.returnLevel = kStarReturnLevels[i];
                pl.returnEntrance = kStarReturnEntrances[i];
            }
    ExitLevelAfterStar();
    // Mode 6 only floats the player, which keeps the exit from being requested again on the next
    // frame.
    mStep = 6;
    return 0;
}

s32 Player::EventWaterFloat() {
    if (!mInWater) return 0;
    velocity.y = GetBuoyancySpeed();
    // The player may not rise above 80 below the surface. Only an upward speed is cancelled there,
    // so sinking stays possible. Without a known surface there is no limit, and the 64-bit
    // subtraction cannot overflow.
    if (mWaterY != kNoHeight && s64(position.y) > s64(mWaterY) - kBelowSurface) {
        position.y = mWaterY - kBelowSurface;
        if (velocity.y > 0) velocity.y = 0;
    }
    return 0;
}

// Tilts the head through mTurnRate. Mode 4 goes to 4096 and holds there without ending by itself;
// mode 5 goes on to 0x4000 in steps of 256, which is 48 frames from 4096, and then hands over to
// walking.
s32 Player::EventMode4() {
    const bool five = mStep == 5;
    ApproachLinearShort(&mTurnRate, five ? s16(0x4000) : s16(4096), five ? 256 : 1024);
    mHeadLookMode = 2;
    mHeadAngles[0] = 0;
    mHeadAngles[1] = 0;
    mHeadAngles[2] = mTurnRate;
    if (five && mTurnRate == 0x4000) {
        ChangeState(ST_WALK);
        return 1;
    }
    return 0;
}

s32 Player::EventMode7() {
    if (!anim_ended(this)) return 0;
    mPoseFlag = 0;
    anim_loop(this, 71);
    // With a level request running the player must not walk off, so the sequence is made to end in
    // mode 19.
    if (game_level_request_active()) mStayInEvent = 1;
    EndEventSequence();
    return 1;
}

// Waits for the character change, requests the hint once and then waits again before giving
// control back. EventModeDefault sets mPhase to 0 before this mode.
s32 Player::EventMode10() {
    if (IsCharacterChangeActive()) return 0;
    if (mPhase == 0) {
        RequestHint(6);
        mPhase = 1;
        return 0;
    }
    walk_or_swim(this);
    return 1;
}

s32 Player::EventMode11() {
    if (IsPlayingAnim(86) && anim_passes(this, 0)) sound(this, 6);
    // The target takes the player's own height, so this moves only x and z; the height is handled
    // separately below.
    Vec3 flat{mEventPoint.x, position.y, mEventPoint.z};
    Vec3_ApproachLinear(&position, &flat, kPointStep);
    if (mGroundY != kNoHeight) {
        const s64 target = s64(mGroundY) + kDrawnHeight;
        // The rise covers an eighth of the distance left, held between 16 and 100 and cut so that
        // it cannot pass the target: 1600 left moves 100, 400 left moves 50, 80 left moves 16 and
        // 10 left moves 10.
        s64 step = (target - position.y) / 8;
        const s64 mag = step < 0 ? -step : step;
        if (mag < kRiseMin) step = step < 0 ? -kRiseMin : kRiseMin;
        if (mag > kRiseMax) step = step < 0 ? -kRiseMax : kRiseMax;
        const s64 left = target - position.y;
        position.y = fx32((step < 0 ? (left > step ? left : step) : (left < step ? left : step)) + position.y);
    }
    // Only x and z decide the end of the mode; the height may still be short of its target.
    if (position.x == mEventPoint.x && position.z == mEventPoint.z) {
        mStep = 12;
        anim_loop(this, 86);
    }
    return 0;
}

s32 Player::EventMode12() {
    scale_all(this, classVector.x > kShrink ? classVector.x - kShrink : 0);
    // The animation loops, so its frame 1 comes round again: the first pass sets mEventFlag and
    // the second starts the dive, a quarter turn in pitch with gravity back on.
    if (!anim_passes(this, 1)) return 0;
    if (!mEventFlag) {
        mEventFlag = 1;
        return 0;
    }
    anim_once(this, 67);
    mStep = 13;
    rotation[0] = 0x4000;
    gravity = -4 * kOne;
    sound(this, 26);
    return 0;
}

// Shrinks on through the fall. Landing requests the level once, as mode 6 then replaces this one.
s32 Player::EventMode13() {
    scale_all(this, classVector.x > kShrink ? classVector.x - kShrink : 0);
    if (mAirborne) return 0;
    EnterLevel12();
    mStep = 6;
    return 0;
}

s32 Player::EventMode14() {
    if (mTimer) return 0;
    horzSpeed = 10 * kOne;
    mStep = 15;
    return 0;
}

s32 Player::EventMode15() {
    // Below a speed of 2 the value handed to anim_loop is held at 1024, which is also what 2 *
    // 4096 / 8 gives, so there is no jump at the limit.
    anim_loop(this, 72, horzSpeed < kSlowWalk ? 1024 : horzSpeed / 8);
    rotation[1] = motionAngle[1] = yaw_to(this, mEventPoint);
    if (horizontal_distance(this, mEventPoint) > kArrive) return 0;
    // The walk has two legs, told apart by mEventFlag. Reaching the event point replaces it with
    // one 300 ahead of mRootPointCopy along mRollTarget; reaching that one ends the sequence.
    if (mEventFlag) {
        EndEventSequence();
        return 1;
    }
    mEventFlag = 1;
    mEventPoint = ahead(mRootPointCopy, u16(mRollTarget), kSecondPointAhead);
    return 0;
}

s32 Player::EventMode16() {
    if (anim_passes(this, 95)) Sound::PlayBank3(59, &cameraPosition.x);
    if (anim_passes(this, 60)) Sound::PlayBank3(66, &cameraPosition.x);
    if (!anim_ended(this)) return 0;
    EndEventSequence();
    // Started after EndEventSequence, so this loop is the animation that remains even when that
    // call has changed the state.
    anim_loop(this, 71);
    mPoseFlag = 0;
    return 1;
}

// Grows the player to giant size under the animation. At frame 47 control returns and mMegaTimer
// starts; from then on a player on the ground can walk off early, otherwise the end of the
// animation picks walking or swimming.
s32 Player::EventMode17() {
    fx32 s = classVector.x + kGrowStep;
    if (s >= kGrowSnap || s > kGiantScale) s = kGiantScale;
    scale_all(this, s);
    const fx32 up = mul(80 * kOne, s);
    if (anim_passes(this, 4)) dPa_c::Spawn(93, position.x, position.y + up, position.z);
    if (anim_passes(this, 2)) dPa_c::Spawn(94, position.x, position.y + up, position.z);
    if (anim_passes(this, 47)) {
        ClearNoControl();
        mMegaTimer = 600;
    }
    if (anim_frame(this) >= 47 && !mAirborne && !mInWater && TryStartWalking(walk_threshold())) return 1;
    if (!anim_ended(this)) return 0;
    ChangeState(mInWater ? ST_SWIM_SURFACE : ST_WALK);
    return 1;
}

s32 Player::EventMode18() {
    music_fade(kMusicVolume);
    if (anim_passes(this, 64)) sound(this, 58);
    if (!anim_ended(this)) return 0;
    const Vec3 point = ahead(position, rotation[1], kTalkAhead, kTalkUp);
    // Kept across StartTalk so that the event's own choice of ending survives whatever the call
    // does to the flag.
    const u8 stay = mStayInEvent;
    StartTalk(this, mEventFlag ? 41 : 392, &point, 0, kSelfTalkEnd);
    mStayInEvent = stay;
    game_talk_bit_set(true);
    mStateFlags |= 0x400;
    return 1;
}

s32 Player::EventMode20() {
    if (mTimer) return 0;
    Message::Open(u16(mEventMessage));
    mStep = 21;
    return 0;
}

// Holds while the message is open, then releases the lock taken in EventModeDefault. The state
// changes only after the animation has ended too.
s32 Player::EventMode21() {
    if (text_box_open()) return 1;
    game_event_lock_set(false);
    if (anim_ended(this)) walk_or_swim(this);
    return 0;
}

// One leap and catch for two events. A timer of 1 takes off, 0 slows the flight until the landing
// sets mEventFlag, and the end of the landing animation branches into the cap (kind 16) or the
// star.
s32 Player::EventMode24() {
    music_fade(kMusicVolume);
    dPa_c::Spawn(39, position.x, position.y + kSparkleAbove, position.z);
    if (!mEventFlag) {
        if (mTimer == 0) {
            // Keeps about 96% of the speed per frame, so 26 becomes roughly 25; the 64-bit product
            // avoids overflow.
            horzSpeed = fx32(s64(horzSpeed) * 3936 / 4096);
            if (!mAirborne) {
                horzSpeed = 0;
                anim_once(this, 81);
                mEventFlag = 1;
            }
        } else if (mTimer == 1) {
            anim_loop(this, 86);
            horzSpeed = 26 * kOne;
            velocity.y = 56 * kOne;
            mAirborne = 1;
        }
        return 0;
    }
    if (!anim_ended(this)) return 0;
    const u8 c = CurrentCharacter();
    if (mSpecialKind == 16) {
        mStep = 25;
        // EventMode25 uses the same flag for whether its message has been opened, so the landing
        // mark must be cleared.
        mEventFlag = 0;
        anim_once(this, 153);
        if (c == kPello || c == kGarro) {
            // The parameter carries the character above the low byte and 15 in it: character 1
            // would give 271.
            fBase_c* cap = Actor::Spawn(kCapProfile, u32(c) * 256 + 15, &position, rotation, area, 0xFFFF);
            // The event's parameter word keeps the cap until it is put back on.
            mEventMessage = cap ? s32(static_cast<dActor_c*>(cap)->serialId) : 0;
        }
        if (c <= kBrusk) sound(this, 217 + c);
        return 0;
    }
    mEventMessage = 391;
    StartStarDance();
    if (fBase_c* star = Actor::Spawn(kStarProfile, 111, &position, rotation, area, 0xFFFF)) {
        star_hand_to_player(static_cast<dActor_c*>(star), this);
        interface_sound(45);
    }
    return 0;
}

s32 Player::EventMode25() {
    const u8 c = CurrentCharacter();
    const u32 col = CharacterColumn(c);
    const u8* off = data_binding<const u8>("player.cap_off_frames");
    const u8* on = data_binding<const u8>("player.cap_on_frames");
    // The frame tables are read by the character's column, and only kPello and kGarro take the cap
    // off and put it back on.
    if (off && on && (c == kPello || c == kGarro)) {
        if (anim_passes(this, off[col])) mCapLost = 1;
        if (anim_passes(this, on[col])) mCapLost = 0;
    }
    // Until the message has been opened the routine returns here, so the state cannot end before
    // it.
    if (!mEventFlag) {
        const u8* at = data_binding<const u8>("player.cap_message_frames");
        const u16* messages = data_binding<const u16>("player.cap_messages");
        if (at && messages && anim_passes(this, at[col])) {
            game_event_lock_set(true);
            // The cap is looked up by id each time, so one that no longer exists is simply
            // skipped. Its flag bit is cleared while the message is open and set again afterwards.
            if (dActor_c* cap = dActor_c::FindWithUniqueId(u32(mEventMessage))) cap->actorFlags &= ~0x800000u;
            Message::Open(messages[col]);
            mEventFlag = 1;
        }
        return 0;
    }
    if (text_box_open()) return 0;
    if (mEventMessage) {
        game_event_lock_set(false);
        if (dActor_c* cap = dActor_c::FindWithUniqueId(u32(mEventMessage))) cap->actorFlags |= 0x800000u;
        // Clearing the id makes the release above run once while the animation plays out.
        mEventMessage = 0;
    }
    if (anim_ended(this)) {
        ChangeState(ST_WALK);
        return 1;
    }
    return 0;
}

s32 Player::LookAtEventPoint() {
    const Vec3 from{position.x, position.y + kLookFrom, position.z};
    const fx32 flat = Vec3::HorzDist(&from, &mEventPoint);
    // Positive when the point lies below the starting height: 100 lower at a distance of 100 gives
    // 0x2000, reached from 0 in 8 steps of 1024.
    const s16 pitch = s16(cstd::atan2(from.y - mEventPoint.y, flat));
    ApproachLinearShort(&mTurnRate, pitch, 1024);
    mHeadAngles[0] = mTurnRate;
    mHeadAngles[1] = 0;
    mHeadLookMode = 3;
    return 0;
}

// The look at the event point; its answer (always 0) is reported to the
// narrow-return hook when one is installed.
s32 Player::EventMode26() {
    const s32 result = LookAtEventPoint();
    if (NarrowReturnHook hook = narrow_return_hook())
        hook(u32(result), u8(result), 1, "func_ov002_020c84b0", __builtin_return_address(0));
    return result;
}

// Serves modes 2 and 9. A message other than -1 comes first: at frame 32, or at the animation's
// end in water, it takes the event lock and waits 20 frames in mode 20. Otherwise mode 9 ends in
// the hint or in walking or swimming, and mode 2 stays.
s32 Player::EventModeDefault() {
    if (mEventMessage != -1) {
        if (mInWater ? anim_ended(this) : anim_passes(this, 32)) {
            game_event_lock_set(true);
            mTimer = 20;
            mStep = 20;
            return 0;
        }
    }
    if (mStep != 9 || !anim_ended(this)) return 0;
    const u32* flags = save_record_view().flag_word;
    // The hint is skipped in versus, once its save flag is set, or when either of the other two
    // tests fails. A missing flag word counts as a flag not set.
    if (game_mode() != kVersus && !(flags && (*flags & kHintOnceFlag6)) && !game_unlock_bit0() &&
        game_last_change_dinnet_to_pello(this)) {
        mPhase = 0;
        camera_enter_player_view(local_camera(this), this, PlayerCameraView::PointLook, 0);
        mStep = 10;
        return 0;
    }
    walk_or_swim(this);
    return 1;
}

void Player::SpecialWaterFloat() { EventWaterFloat(); }

// Modes 19, 22 and 23 are deliberate waits and answer 0, as does a number above 26. Modes 2 and 9
// are the ones left for EventModeDefault.
s32 Player::RunSpecialMode(u8 mode) {
    switch (mode) {
    case 0: return EventMode0();
    case 1: return EventMode1();
    case 3:
    case 6: return EventWaterFloat();
    case 4:
    case 5: return EventMode4();
    case 7:
    case 8: return EventMode7();
    case 10: return EventMode10();
    case 11: return EventMode11();
    case 12: return EventMode12();
    case 13: return EventMode13();
    case 14: return EventMode14();
    case 15: return EventMode15();
    case 16: return EventMode16();
    case 17: return EventMode17();
    case 18: return EventMode18();
    case 20: return EventMode20();
    case 21: return EventMode21();
    case 24: return EventMode24();
    case 25: return EventMode25();
    case 26: return EventMode26();
    case 19:
    case 22:
    case 23: return 0;
    default: return mode <= 26 ? EventModeDefault() : 0;
    }
}
