// ST_WALK, moving on the ground: the start of a walk or run, the steering and
// speed of the frame, the braking slide and the return to ST_WAIT.
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 kSpeedTop = 40 * 4096;      // 40.0, per character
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
    if (Player::GetHealth(p) <= 0) {
        p->mStep = kDeadHitStep;
        Player::ChangeState(p, ST_DEAD_HIT);
        return 1;
    }
    const fx32 top = scaled(p, kSpeedTop);
    if (p->horzSpeed > top) p->horzSpeed = top;
    if (p->horzSpeed < kSpeedLowest) p->horzSpeed = kSpeedLowest;
    if (stick() == 0) {
        if (extended_idle()) anim_loop(p, p->mGiantForm ? 160 : 71);
    } else {
        Player::WalkAnim(p);
    }
    p->mTimer = !analog() && p->horzSpeed == 0 ? kStartTimer : 0;
    p->mFallTop = p->position.y;
    p->mSubStep = 0;
    p->mEventFlag = p->horzSpeed > scaled(p, kRunFlagFrom) ? 1 : 0;
    p->mInWater = 0;
    p->mStateFlags &= ~kFlagLanded;
    p->mBraking = 0;
    Player::DetachFromNode(p);
    p->mTarget = nullptr;
    p->mHeldObj = nullptr;
    Player::LinkGrabber(p, nullptr);
    p->mStep = 0;
    Player::LinkCarrier(p, nullptr);
    if (Player::WasInState(p, ST_WAIT)) {
        p->mMoveTimer = kFromWaitMoveTimer;
        if (stick() != 0) {
            p->rotation[1] = u16(p->mDesiredYaw);
            p->motionAngle[1] = u16(p->mDesiredYaw);
        }
        if (p->mDashFrames)
            if (const u32* voices = data_binding<const u32>("player.dash_voices"))
                Sound::PlayCharVoice(p->mCharacter, voices[(SceneRandom() >> 6) & 3], &p->cameraPosition.x);
    }
    if (Player::CurrentCharacter(p) == kGarro && !p->mSunk) p->mWaterRunDone = 1;
    if (p->mGiantForm && p->classVector.x != kGiantScale) Player::StartPickupState(p, kSpecialGrowth, 0, false);
    return 1;
}

s32 WalkMain(Player* p) {
    if (p->mStateFlags & kFlagToStanding) {
        Player::ChangeState(p, ST_WAIT);
        return 1;
    }
    if (Player::TryGroundAction(p, 0)) return 1;
    Player::RunDust(p);
    if (Player::UpdateWalkSpeed(p)) return 1;
    Player::LeanFromSpeed(p, u16(p->mDesiredYaw));
    if (p->horzSpeed == 0) p->rotation[1] = p->motionAngle[1];
    else ApproachAngle(&p->rotation[1], p->motionAngle[1], 4, 8192, 2048);
    if (p->mBraking) {
        if (!Player::IsPlayingAnim(p, 55))
            p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, kBrakeSoundBase + u32(p->mFloorSound),
                                                      &p->cameraPosition.x, 0);
        if (Player::IsPlayingAnim(p, 54) && anim_ended(p) && p->horzSpeed == 0) anim_once(p, 55);
        else if (Player::IsPlayingAnim(p, 55) && anim_ended(p)) p->mBraking = 0;
    } else {
        const s32 threshold = walk_threshold() - (p->mSlowWalk ? kSlowWalkEase : 0);
        if (p->horzSpeed != 0 || (stick() >= threshold && !(p->mStateFlags & (kFlagLook | kFlagWarp)))) {
            Player::WalkAnim(p);
            p->mSubStep = 1;
        } else if (p->mGiantForm ? Player::IsPlayingAnim(p, 157) && anim_ended(p) : anim_ended(p) || anim_loops(p)) {
            Player::ChangeState(p, ST_WAIT);
            p->mSubStep = 1;
            Player::EnterLookIfAsked(p);
            return 1;
        }
    }
    Player::AdvanceAnim(p);
    return 1;
}

}  // namespace player_states
