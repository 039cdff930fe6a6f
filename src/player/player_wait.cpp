// ST_WAIT, standing idle: the idle animations and the rev-up, the long idle,
// the sleep sequence with Dinnet's bubble, the tired stance, harmful air and,
// without the extended idle, the pose script.
#include "src/particle/particle_manager.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

// The sub-machine's steps.
enum WaitStep : u8 {
    kStanding = 0,
    // From here the sleep path runs through kDozing, kFallingAsleep, kAsleep and kWaking, which
    // ends in ST_WALK.
    kLongIdle = 1,
    kDozing = 2,
    kFallingAsleep = 3,
    kAsleep = 4,
    kQuietIdle = 5,
    kQuietIdleLoop = 6,
    kTired = 7,
    kTiredLoop = 8,
    kWaking = 9,
    kHarmfulAir = 10,
};

constexpr u16 kIdleFrames = 900;
constexpr fx32 kHarmfulDepth = 100 * 4096;
constexpr fx32 kSunkDeep = 50 * 4096;
constexpr fx32 kQuicksand = 30 * 4096;
constexpr s32 kTiredHealth = 2;
constexpr u8 kSlideByFloor = 3;
// One below 3.0 (3 * 4096 = 0x3000), so the "greater than" test passes from a scale of exactly
// 3.0.
constexpr fx32 kBubbleWakes = 0x2FFF;
constexpr u8 kAwake = 0, kFallingAsleepMode = 1, kAsleepMode = 2;
constexpr u8 kPoseScriptWithFlag = 15;
constexpr s32 kInputCheckChanged = 1;

// The long idle's sounds by character: with the own character's body its
// voice (or sound), with another's body the plain sounds.
struct IdleSound {
    bool is_voice;
    u32 id;
    s32 frames[2];  // -1: none
};
struct LongIdleSounds {
    IdleSound own, other;
};
constexpr LongIdleSounds kIdleSounds[kPlayerCharacters] = {
    {{true, 45, {90, -1}}, {false, 4, {58, 68}}},
    {{true, 45, {110, -1}}, {false, 177, {50, -1}}},
    {{false, 2, {32, -1}}, {false, 3, {71, 96}}},
    {{false, 80, {173, -1}}, {false, 80, {173, -1}}},
};

bool harmful_air_deep(const Player* p) {
    // Widened to 64 bits so that subtracting the depth cannot overflow. With mHarmfulY at 300.0
    // the player must be below 200.0; exactly 200.0 does not count.
    return p->mHarmfulY != kNoHeight && s64(p->position.y) < s64(p->mHarmfulY) - kHarmfulDepth;
}

void face_desired(Player* p) {
    p->rotation[1] = u16(p->mDesiredYaw);
    p->motionAngle[1] = u16(p->mDesiredYaw);
}

// The stick handling and walk check that end the standing step.
s32 stick_and_walk(Player* p) {
    const s32 threshold = walk_threshold();
    // A stick pushed less than the threshold turns the player on the spot; the same threshold then
    // decides whether a walk starts.
    if (stick() > 0 && stick() < threshold) face_desired(p);
    return p->TryStartWalking(threshold);
}

void long_idle_sounds(Player* p) {
    const u8 c = Player::CharacterColumn(p->CurrentCharacter());
    // The current character picks the row. If mCharacter differs from it, the player is wearing
    // another's body and gets the plain sounds.
    const IdleSound& s = p->mCharacter == c ? kIdleSounds[c].own : kIdleSounds[c].other;
    for (s32 f : s.frames)
        if (f >= 0 && anim_passes(p, f)) s.is_voice ? voice(p, s.id) : sound(p, s.id);
}

// A walk check that cleared the camera's idle flag: voice 46.
s32 walk_from_long_idle(Player* p) {
    if (!p->TryStartWalking(0)) return 0;
    camera_idle(false);
    voice(p, 46);
    return 1;
}

// Dinnet's bubble bursts (not on the water bottom), and the player wakes.
void wake(Player* p) {
    if (p->CurrentCharacter() == kDinnet && !p->mSunk) p->Char3Burst();
    p->mSleepMode = kAwake;
    anim_once(p, 8);
    p->mStep = kWaking;
}

// Runs one frame of the current step. A nonzero result tells WaitMain to skip AdvanceAnim, as when
// a state change has been made; zero lets the animation advance.
s32 run_step(Player* p) {
    switch (p->mStep) {
    case kStanding:
        if (!extended_idle()) p->ScriptedAnim();
        else if (p->IdleAnim()) return 1;
        return stick_and_walk(p);
    case kLongIdle:
        if (anim_ended(p)) {
            anim_loop(p, 12);
            p->mStep = kDozing;
        }
        long_idle_sounds(p);
        return walk_from_long_idle(p);
    case kDozing: {
        if (anim_passes(p, 1) && !p->mQuietIdle) voice(p, 42);
        // Without the extended idle the doze goes no further: neither the timer nor the input is
        // looked at.
        if (!extended_idle()) return 0;
        // Tested before the input, so on the frame the timer is out sleep wins over a jump press.
        // kFallingAsleep then answers only to the look flag until its animation ends.
        if (p->mTimer == 0) {
            voice(p, 46);
            anim_once(p, 10);
            p->mStep = kFallingAsleep;
            p->mSleepMode = kFallingAsleepMode;
            return 0;
        }
        // Checked ahead of WaitForInput so that a jump leaves at once instead of playing the
        // waking animation.
        if (pressed(kKeyJump)) {
            camera_idle(false);
            voice(p, 46);
            p->ChangeState(ST_JUMP);
            return 1;
        }
        const s32 input = p->WaitForInput();
        if (input > kInputCheckChanged) return 1;  // airborne: ST_FALL
        if (input == kInputCheckChanged || (p->mStateFlags & kFlagLook)) {
            anim_once(p, 11);
            p->mStep = kWaking;
        }
        return 0;
    }
    case kFallingAsleep:
        if (anim_ended(p)) {
            anim_loop(p, 9);
            p->mStep = kAsleep;
            // The scale starts from zero for each sleep; kAsleep compares its x with kBubbleWakes,
            // so a value left from an earlier sleep could wake the player at once.
            p->mSleepModelScale = {0, 0, 0};
            p->mSleepMode = kAsleepMode;
            p->mEventFlag = 1;
        }
        if (p->mStateFlags & kFlagLook) return p->EnterLookIfAsked();
        return 0;
    case kAsleep: {
        if (p->CurrentCharacter() == kDinnet && p->mPhase == 0) p->Char3ScaleStep();
        if (anim_passes(p, 13) && !p->mQuietIdle) voice(p, 43);
        const s32 input = extended_idle() ? p->WaitForInput() : 0;
        if (input > kInputCheckChanged) return 1;
        // Input, a bubble at 3.0 or more, sinking and a look request all end the sleep through
        // wake(), which picks animation 8 where the doze uses 11.
        if (input == kInputCheckChanged || p->mSleepModelScale.x > kBubbleWakes || p->mSunk ||
            (p->mStateFlags & kFlagLook))
            wake(p);
        return 0;
    }
    case kTired:
        if (anim_ended(p)) {
            anim_loop(p, 15);
            p->mStep = kTiredLoop;
        }
        // WalkMain goes back to ST_WAIT while this flag is set, so a walk started now would end at
        // once.
        if (!(p->mStateFlags & kFlagToStanding)) return p->TryStartWalking(0);
        return 0;
    case kTiredLoop:
        if (anim_passes(p, 0) && !held(kKeyRun)) voice(p, 44);
        if (!extended_idle()) p->ScriptedAnim();
        else if (p->IdleAnim()) return 1;
        return stick_and_walk(p);
    case kQuietIdle:
        if (anim_ended(p)) {
            anim_loop(p, 150);
            p->mStep = kQuietIdleLoop;
        }
        return p->TryStartWalking(0);
    case kQuietIdleLoop: {
        const s32 input = p->WaitForInput();
        if (input > kInputCheckChanged) return 1;
        if (input == kInputCheckChanged) {
            anim_once(p, 151);
            p->mStep = kWaking;
        }
        return 0;
    }
    case kWaking:
        if (anim_ended(p)) {
            // Waking passes through ST_WALK even with the stick at rest. WalkMain then returns to
            // ST_WAIT, and WaitInit starts the idle over with a new timer.
            p->ChangeState(ST_WALK);
            return 1;
        }
        return 0;
    case kHarmfulAir:
        // Gaining either form ends the harmful air stance. The timer is loaded here because
        // WaitInit returned before loading it.
        if (p->mExtraBodyForm || p->mTextureForm) {
            p->mStep = kStanding;
            anim_loop(p, 71);
            p->mTimer = kIdleFrames;
        }
        return stick_and_walk(p);
    default: return 0;
    }
}

}  // namespace

namespace player_states {

s32 WaitInit(Player* p) {
    p->mPhase = 0;
    if (!extended_idle()) {
        anim_loop(p, 179);
        p->mStep = kStanding;
        return 1;
    }
    if (!p->mGiantForm) {
        if (harmful_air_deep(p) && !p->mExtraBodyForm && !p->mTextureForm) {
            p->mStep = kHarmfulAir;
            anim_loop(p, 5);
            return 1;
        }
        p->mStep = kStanding;
        // Sink depth is looked at before health, so a deeply sunk player never takes the tired
        // stance here. Otherwise health 3 stands normally and health 2 is tired.
        if (p->mSinkDepth > kSunkDeep) {
            anim_loop(p, 125);
        } else if (p->GetHealth() > kTiredHealth) {
            anim_loop(p, 71);
        } else {
            p->mStep = kTired;
            anim_once(p, 14);
        }
    }
    p->mTimer = kIdleFrames;
    return 1;
}

// The exits are tried in order: steep floor, pending warp, quicksand, then the step itself. The
// first to act ends the frame, and the animation advances only when none did.
s32 WaitMain(Player* p) {
    if (p->mStateFlags & kFlagSteep) {
        p->StartSlide(kSlideByFloor);
        return 1;
    }
    if (p->EnterPendingWarp()) return 1;
    // A depth of exactly 30.0 is already enough to leave for ST_QUICKSAND.
    if (p->mSinkDepth >= kQuicksand) {
        p->ChangeState(ST_QUICKSAND);
        return 1;
    }
    if (run_step(p)) return 1;
    p->AdvanceAnim();
    return 1;
}

// Resets the camera flag and sleep mode whatever step was running, because a slide, warp or
// quicksand can cut the sleep short without passing through wake().
s32 WaitCleanup(Player* p) {
    camera_idle(false);
    p->mSleepMode = kAwake;
    if (!extended_idle()) {
        // mPoseFlag is cleared only for script 15, so the script number must be read before it is
        // zeroed below.
        if (p->mPoseScript == kPoseScriptWithFlag) p->mPoseFlag = 0;
        p->mPoseScript = 0;
        p->mPoseStep = 0;
    }
    return 1;
}

}  // namespace player_states
