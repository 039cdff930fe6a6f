// The animations of moving and standing: walk and run by speed, the idle
// choice with its rev-up, the carrying walk, the footsteps with their sounds
// and particles, the pose script and the run dust.
#include <cstdio>

#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Chooses the body animation and its speed from the player's stick, speed, floor and form, and
// raises the sounds and particles that go with it. The walking, carrying and idle run-up code sets
// the animation first and then tests the footstep frames, because that test reads whatever
// animation is now on the body. The walking flag, the push count and the run-up step are kept in
// the Player between calls, so each choice depends on earlier ones.
constexpr fx32 kSunkDeep = 204801;        // more than 50.0
constexpr fx32 kRunAnimSpeed = 10240;     // 2.5 frames a tick
constexpr fx32 kRunSlowAbove = 0x1C000;   // 28.0, per character
constexpr s32 kPushAnimAt = 23, kPushSoundBelow = 30;
constexpr s32 kRunUpTop = 30;
constexpr fx32 kDashAnimSpeed = 0x3000;
constexpr s32 kRunUpSpeedStep = 273;
constexpr u16 kLongIdleFrames = 1800;
constexpr u8 kDashFrames = 30;
constexpr u8 kLongIdleStep = 1, kQuietIdleStep = 5;
constexpr s32 kFootstepFrames[] = {4, 19};
constexpr s8 kNoFootstepDust = 46;
constexpr s32 kWalkMark = 3527, kWalkMarkWide = 3584, kCarryWalkMark = 2867;
constexpr s32 kFullMark = 2389, kFullMarkWide = 2730;
constexpr fx32 kDustSlowerThan = 0x24000;  // 36.0, per character
constexpr fx32 kRunFlagOn = 0x26000, kRunFlagOff = 0x1C000;
constexpr u16 kRunDustFrames = 16;
constexpr s32 kRunDustStick = 3584;
constexpr u32 kEffectRipple = 222;
constexpr u8 kSinkKindFine = 6, kSinkKindDeadly = 8, kSinkKindInstant = 9;

// The walking (not running) flag of the stick or the run button, with a
// little stickiness once walking.
bool walks(Player* p, s32 mark) {
    // The flag from the last call widens the mark by 128: with a mark of 3527 walking begins below
    // 3527 but ends only at 3655, so a stick near the mark does not flicker between walk and run.
    if (analog()) return stick() < mark + 128 * (p->mSlowWalk ? 1 : 0);
    return !held(kKeyRun);
}

// A quarter frame at the least, else an eighth of the speed. The two meet at 8192, where both give
// 1024; a speed of 16.0 gives 2 frames.
fx32 walk_anim_speed(const Player* p) { return p->horzSpeed < 8192 ? 1024 : p->horzSpeed >> 3; }

void footsteps(Player* p, bool with_level) {
    if (p->mSunk) {
        // The handle goes back into the player so that the next step can move this ripple instead
        // of starting another. No footstep sound or floor particle follows.
        p->mEffectHandle =
            dPa_c::SpawnOrMoveRippleChecked(p->mEffectHandle, kEffectRipple, p->position.x, p->mWaterY, p->position.z, nullptr);
        return;
    }
    const fx32* at = &p->cameraPosition.x;
    if (p->mSinkDepth >= kSunkDeep) {
        Sound::PlayBank0(179, at);
    } else if (p->mPushCount < kPushSoundBelow) {
        const u32 id = p->mExtraBodyForm ? 170 : u32(p->mFloorSound + 32);
        if (with_level) Sound::PlayAtPosition(0, id, at, p->horzSpeed);
        else Sound::PlayBank0(id, at);
    } else {
        Sound::PlayBank0(p->mExtraBodyForm ? 164 : u32(p->mFloorSound + 112), at);
    }
    if (level() == kNoFootstepDust) return;
    u32 effect = 0;
    // Just these three floor kinds raise particles; the others end at the sound.
    switch (p->mFloorKind) {
    case kSinkKindFine: effect = 229; break;
    case kSinkKindDeadly: effect = 228; break;
    case kSinkKindInstant: effect = 230; break;
    default: return;
    }
    dPa_c::Spawn(effect, p->position.x, p->position.y, p->position.z);
}

void footsteps_on_frames(Player* p, bool with_level) {
    for (s32 f : kFootstepFrames)
        if (anim_passes(p, f)) footsteps(p, with_level);
}

// Tests neither water nor level, so callers do that first.
void keep_dust(Player* p) {
    if (p->mGiantForm) dPa_c::KeepEmitter97(p->position.x, p->position.y, p->position.z);
    else dPa_c::KeepSimpleEmitter(p->position.x, p->position.y, p->position.z);
}

}  // namespace

void Player::FootstepEffects() { footsteps(this, true); }

// The dust at the player's feet (the giant form raises debris instead); none
// in water and none in the level without footstep dust.
void Player::KeepDust() {
    if (mSunk || level() == kNoFootstepDust) return;
    keep_dust(this);
}

// The wall push is the background check's wall contact.
bool player_wall_push(const Player* p) { return (p->mBgContacts & kBgWall) != 0; }

// The branches stand in order of priority: giant form, deep sinking, wall push, standing on a
// class 4 slope, walking, running. A later one is reached only when those before it do not apply.
void Player::WalkAnim() {
    const bool wide = wide_input();
    const bool walking = walks(this, wide ? kWalkMarkWide : kWalkMark);
    mSlowWalk = walking ? 1 : 0;
    if (mGiantForm) {
        if (IsPlayingAnim(159)) return;
        if (stick() == 0) anim_once(this, 157);
        else if (walking) anim_loop(this, 158, player_stick_fine(this) ? stick() * 3 : (mTimer ? kOne : 2 * kOne));
        else anim_loop(this, 164, 2 * kOne);
        return;
    }
    if (player_wall_push(this)) {
        if (mPushCount < 0xFF) ++mPushCount;
        // The count builds only during the extended idle and with the stick at or below the full
        // mark. One call outside that starts it again from 0, even with the wall still touched.
        if (stick() > (wide ? kFullMarkWide : kFullMark) || !extended_idle()) mPushCount = 0;
    } else {
        mPushCount = 0;
    }
    if (mSinkDepth >= kSunkDeep) {
        anim_loop(this, 126, stick(), from_current(this));
    } else if (mPushCount >= kPushAnimAt) {
        // Held at the threshold, so the count goes to 24 on the next wall contact and comes back
        // to 23 while the push lasts.
        mPushCount = kPushAnimAt;
        anim_loop(this, 97, kOne, from_current(this));
    } else if (mSlopeClass == 4 && stick() == 0) {
        dPa_c::KeepSimpleEmitter(position.x, position.y, position.z);
        anim_loop(this, 71);
    } else if (walking) {
        anim_loop(this, 72, walk_anim_speed(this), from_current(this));
    } else {
        // Uphill running below 28.0 (scaled) plays faster; flat ground adds nothing. With normal y
        // 0.5, climb is 512; at speed 20.0 and a character factor of 1, the missing 8.0 adds 4096,
        // giving 14336, or 3.5 frames. Above 28.0 the extra is negative and dropped.
        const fx32 climb = mul(kOne - mFloorNormal.y, 1024);
        const fx32 extra = mul(scaled(this, kRunSlowAbove) - horzSpeed, climb);
        anim_loop(this, 63, kRunAnimSpeed + (extra > 0 ? extra : 0), from_current(this));
    }
    footsteps_on_frames(this, true);
}

s32 Player::IdleAnim() {
    // Cleared on each call, so it is nonzero afterwards only when the run-up below is complete.
    mDashFrames = 0;
    if (mGiantForm) return 0;
    // The only case that returns 1; it leaves the animation as it is.
    if (mStateFlags & kFlagToStanding) return 1;
    if (held(kKeyRun)) {
        if (mSubStep < kRunUpTop) ++mSubStep;
        fx32 speed;
        if (mSubStep >= kRunUpTop) {
            mDashFrames = kDashFrames;
            if (!mSunk) dPa_c::KeepSimpleEmitter(position.x, position.y, position.z);
            speed = kDashAnimSpeed;
        } else {
            // Step 1 gives 4369 and step 29 gives 12013, just under the 12288 of the full run-up.
            // Letting go of the run button sets the step back to 0.
            speed = mSubStep * kRunUpSpeedStep + kOne;
        }
        anim_loop(this, 63, speed);
        footsteps_on_frames(this, true);
        return 0;
    }
    mSubStep = 0;
    if (game_mode() == kVersus) {
        anim_loop(this, 71);
    } else if (mSinkDepth >= kSunkDeep) {
        anim_loop(this, 125);
    } else if (mStep != 0) {
        anim_loop(this, 15);
    } else {
        anim_loop(this, 71);
        // Reached only while mStep is 0. Both choices set mStep, so later calls take loop 15 above
        // and do not start this again; nothing in this method clears it.
        if (mTimer == 0) {
            if (level_is({10, 19, 48, 49})) {
                anim_once(this, 149);
                mStep = kQuietIdleStep;
            } else {
                mTimer = kLongIdleFrames;
                anim_once(this, 13);
                mStep = kLongIdleStep;
            }
            camera_idle(true);
        }
    }
    return 0;
}

void Player::MoveAnim(s32 anim) {
    const bool walking = walks(this, kCarryWalkMark);
    mSlowWalk = walking ? 1 : 0;
    // Brusk alone changes to animation 63 when not walking; the others keep the given one and just
    // vary its speed.
    if (CurrentCharacter() == kBrusk && !walking) anim_loop(this, 63, kRunAnimSpeed, from_current(this));
    else anim_loop(this, anim, walk_anim_speed(this), from_current(this));
    footsteps_on_frames(this, false);
}

void Player::ScriptedAnim() {
    if (!mPoseScript) return;
    u32 count = 0;
    const u32* pairs = player_pose_script(mPoseScript, &count);
    if (!pairs || count == 0) return;
    // A step left over from a longer script is pulled back to the last pair: step 5 of 3 becomes
    // 2.
    if (mPoseStep >= count) mPoseStep = u8(count - 1);
    // Each step is two words, the animation and its flags, so step 2 reads words 4 and 5.
    const s32 anim = s32(pairs[2 * mPoseStep]);
    SetAnim(anim, pairs[2 * mPoseStep + 1], kOne, 0);
    if (anim == 189 && anim_passes(this, 12)) mPoseFlag = 1;
    if (anim == 1) {
        if (anim_passes(this, 93)) mPoseFlag = 0;
        if (anim_passes(this, 69)) {
            dPa_c::Spawn(55, position.x, position.y + 0x50000, position.z);
            voice(this, 51);
        }
    }
    if (CurrentCharacter() == kPello && (anim == 188 || (anim == 187 && anim_frame(this) >= 30)))
        mEffectHandle = dPa_c::SpawnOrMove(mEffectHandle, 54, position.x, position.y + 75 * kOne,
                                              position.z, nullptr, nullptr);
    // The target is pinned to the player's place and rotation on each call while a script plays.
    if (dActor_c* linked = mTarget) {
        for (int i = 0; i < 3; ++i) linked->rotation[i] = rotation[i];
        linked->position = position;
    }
    // The last pair is never left, so the script rests on its final animation.
    if (anim_ended(this) && mPoseStep + 1u < count) {
        ++mPoseStep;
        SetAnim(s32(pairs[2 * mPoseStep]), pairs[2 * mPoseStep + 1], kOne, 0);
    }
}

void Player::RunDust() {
    if (mSunk || level() == kNoFootstepDust) return;
    if (horzSpeed < scaled(this, kDustSlowerThan) && ((analog() && stick() >= kRunDustStick) || held(kKeyRun)))
        keep_dust(this);
    if (!player_wall_push(this)) return;
    // The flag turns on above 38.0 and off below 28.0 (both scaled); between them it keeps its
    // value. Turning on also loads mWait, and the dust lasts while that is nonzero.
    if (mEventFlag) {
        if (mWait) keep_dust(this);
        if (horzSpeed < scaled(this, kRunFlagOff)) mEventFlag = 0;
    } else if (horzSpeed > scaled(this, kRunFlagOn)) {
        mEventFlag = 1;
        mWait = kRunDustFrames;
    }
}

const u32* player_pose_script(u8 script, u32* count) {
    *count = 0;
    const auto scripts = data_table<const PlayerPoseScript>("player.pose_scripts");
    if (script >= scripts.count) return nullptr;
    const u32* pairs = scripts[script].pairs.get();
    const u32 n = scripts[script].count;
    if (!pairs || n == 0) return nullptr;
    const GameDataSpan span = game_data_span(pairs);
    // Each pair takes 8 bytes, so 3 pairs need 24 between the pointer and the end of its span. The
    // product is 64-bit so that a huge count cannot wrap and pass.
    const u64 bytes = u64(n) * 2 * sizeof(u32);
    if (!span.begin || bytes > u64(span.end - reinterpret_cast<const u8*>(pairs))) {
        static u32 told;
        // One bit per script number modulo 32 limits the message to once; scripts 1 and 33 share a
        // bit.
        if (!(told & (1u << (script & 31)))) {
            told |= 1u << (script & 31);
            std::fprintf(stderr, "[player] pose script %u: its %u pairs run past the game's data; it plays nothing\n",
                         unsigned(script), unsigned(n));
        }
        return nullptr;
    }
    *count = n;
    return pairs;
}
