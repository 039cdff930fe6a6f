// ST_WALK, moving on the ground: the start of a walk or run, the steering and
// speed of the frame, the braking slide and the return to ST_WAIT.
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 kSpeedTop = 40 * 4096;      // 40.0, per character
// Used as it stands, while the top speed and the run threshold go through scaled() for the
// character.
constexpr fx32 kSpeedLowest = -14 * 4096;  // -14.0
constexpr fx32 kRunFlagFrom = 36 * 4096;   // 36.0, per character
constexpr u16 kStartTimer = 60;
constexpr u16 kFromWaitMoveTimer = 16;
constexpr u8 kDeadHitStep = 1;
constexpr u8 kSpecialGrowth = 13;
constexpr fx32 kGiantScale = 3 * 4096;
constexpr u32 kBrakeSoundBase = 226;
constexpr s32 kSlowWalkEase = 128;

}  // namespace

namespace player_states {

s32 WalkInit(Player* p) {
    if (p->GetHealth() <= 0) {
        // The starting step is handed over in mStep, written before the state change, just as
        // BumpWall and TryWallPush do.
        p->mStep = kDeadHitStep;
        p->ChangeState(ST_DEAD_HIT);
        return 1;
    }
    const fx32 top = scaled(p, kSpeedTop);
    // Speed carried in from the previous state is limited both ways: with a scale of one, 50.0
    // becomes 40.0 and -20.0 becomes -14.0.
    if (p->horzSpeed > top) p->horzSpeed = top;
    if (p->horzSpeed < kSpeedLowest) p->horzSpeed = kSpeedLowest;
    if (stick() == 0) {
        if (extended_idle()) anim_loop(p, p->mGiantForm ? 160 : 71);
    } else {
        p->WalkAnim();
    }
    // The start timer runs only for non-analog input from a standstill; analog input or any
    // carried speed gives 0.
    p->mTimer = !analog() && p->horzSpeed == 0 ? kStartTimer : 0;
    p->mFallTop = p->position.y;
    p->mSubStep = 0;
    // Speed is already capped, so only the band above 36.0 up to 40.0, both scaled, sets the flag.
    p->mEventFlag = p->horzSpeed > scaled(p, kRunFlagFrom) ? 1 : 0;
    p->mInWater = 0;
    p->mStateFlags &= ~kFlagLanded;
    p->mBraking = 0;
    p->DetachFromNode();
    p->mTarget = nullptr;
    p->mHeldObj = nullptr;
    p->LinkGrabber(nullptr);
    p->mStep = 0;
    p->LinkCarrier(nullptr);
    // Leaving the idle snaps body and motion to the stick's yaw; from other states WalkMain eases
    // the body round instead.
    if (p->WasInState(ST_WAIT)) {
        p->mMoveTimer = kFromWaitMoveTimer;
        if (stick() != 0) {
            p->rotation[1] = u16(p->mDesiredYaw);
            p->motionAngle[1] = u16(p->mDesiredYaw);
        }
        // The voice is skipped when no table is bound. The index is two random bits, 0 to 3, so a
        // bound table needs at least four entries.
        if (p->mDashFrames)
            if (const u32* voices = data_binding<const u32>("player.dash_voices"))
                Sound::PlayCharVoice(p->mCharacter, voices[(SceneRandom() >> 6) & 3], &p->cameraPosition.x);
    }
    if (p->CurrentCharacter() == kGarro && !p->mSunk) p->mWaterRunDone = 1;
    if (p->mGiantForm && p->classVector.x != kGiantScale) p->StartPickupState(kSpecialGrowth, 0, false);
    return 1;
}

s32 WalkMain(Player* p) {
    // Comes before TryGroundAction, so no ground action can start on a frame that must return to
    // standing.
    if (p->mStateFlags & kFlagToStanding) {
        p->ChangeState(ST_WAIT);
        return 1;
    }
    if (p->TryGroundAction(0)) return 1;
    p->RunDust();
    if (p->UpdateWalkSpeed()) return 1;
    p->LeanFromSpeed(u16(p->mDesiredYaw));
    if (p->horzSpeed == 0) p->rotation[1] = p->motionAngle[1];
    else ApproachAngle(&p->rotation[1], p->motionAngle[1], 4, 8192, 2048);
    if (p->mBraking) {
        if (!p->IsPlayingAnim(55))
            p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, kBrakeSoundBase + u32(p->mFloorSound),
                                                      &p->cameraPosition.x, 0);
        // The slide ends in two stages: animation 54 must finish with the speed at zero before 55
        // plays, and only the end of 55 clears mBraking. Normal walking resumes on the next frame.
        if (p->IsPlayingAnim(54) && anim_ended(p) && p->horzSpeed == 0) anim_once(p, 55);
        else if (p->IsPlayingAnim(55) && anim_ended(p)) p->mBraking = 0;
    } else {
        const s32 threshold = walk_threshold() - (p->mSlowWalk ? kSlowWalkEase : 0);
        // Any remaining speed keeps the walk going even under a look or warp flag; the flags only
        // stop the stick from starting movement at zero speed.
        if (p->horzSpeed != 0 || (stick() >= threshold && !(p->mStateFlags & (kFlagLook | kFlagWarp)))) {
            p->WalkAnim();
            p->mSubStep = 1;
        } else if (p->mGiantForm ? p->IsPlayingAnim(157) && anim_ended(p) : anim_ended(p) || anim_loops(p)) {
            // Reached at zero speed without enough stick, once the animation has ended or is a
            // looping one. The giant form must finish animation 157 itself.
            p->ChangeState(ST_WAIT);
            p->mSubStep = 1;
            p->EnterLookIfAsked();
            return 1;
        }
    }
    p->AdvanceAnim();
    return 1;
}

}  // namespace player_states
