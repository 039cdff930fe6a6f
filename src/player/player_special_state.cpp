// The frame of the shared special state (ST_SPECIAL): its Init runs the kind's
// entry of the game's kind table, its Main faces the player's record angle
// for the collect and level-end kinds and runs the mode of the event
// sequence (the mode routines are the event group's), and its Cleanup puts
// the scale back and clears a level end's temporary actors.
#include "src/player/player_events.h"
#include "src/player/player_moves.h"
#include "src/player/player_state_hosting.h"
#include "src/stage/stage_services.h"

using namespace player_moves;

namespace {

constexpr u8 kKindLevelEnd = 17;
constexpr u8 kModeStand = 3, kModeStandInWater = 6, kModeWaiting = 19, kModeLanding = 22, kModeCapBack = 23,
             kModeLevelEndFacing = 24, kModeLastRoutine = 26;
constexpr u8 kKindFloat = 6;
constexpr s32 kCapBackAnim = 152;
constexpr s32 kCapBackFrame = 28;
constexpr fx32 kGiantScale = 3 * kOne;

bool faces_record_angle(const Player* p) {
    const u8 k = p->mSpecialKind;
    return k == 0 || k == 1 || (k == kKindLevelEnd && p->mStep != kModeLevelEndFacing);
}

// After which routines the animation advances: not after mode 20, and after
// modes 1, 4, 5, 21, 25 and 26 only when the routine answered 0.
bool advances_after(u8 mode, s32 answer) {
    if (mode == 20) return false;
    if (mode == 1 || mode == 4 || mode == 5 || mode == 21 || mode == 25 || mode == 26) return answer == 0;
    return true;
}

}  // namespace

namespace player_states {

s32 SpecialInit(Player* p) {
    p->mFreezeTimers = 1;
    p->mPhase = 0;
    p->SetNoControl();
    p->ReleaseHeldActor();
    p->mTarget = nullptr;
    p->mHeldObj = nullptr;
    p->LinkGrabber(nullptr);
    p->mStayInEvent = 0;
    player_special_entry_run(p);
    return 1;
}

s32 SpecialMain(Player* p) {
    if (faces_record_angle(p) && !level_skips_record_angle())
        p->rotation[1] = p->motionAngle[1] = GetPlayerRecordAngle(p->mPlayerNo);
    const u8 mode = p->mStep;
    switch (mode) {
    case kModeStand:
    case kModeStandInWater:
        if (!p->mWait) p->horzSpeed = 0;
        if (p->mSpecialKind == kKindFloat && p->mInWater) {
            p->gravity = 0;
            p->velocity.y = 0;
        } else {
            p->SpecialWaterFloat();
        }
        if (p->mSpecialKind != 0 && p->mSpecialKind != 3) p->AdvanceAnim();
        return 1;
    case kModeWaiting:
        if (!p->mStayInEvent) p->ChangeState(ST_WALK);
        return 1;
    case kModeLanding:
        if (!p->mAirborne) {
            anim_once(p, kCapBackAnim);
            p->mStep = kModeCapBack;
        }
        p->AdvanceAnim();
        return 1;
    case kModeCapBack:
        if (anim_passes(p, kCapBackFrame)) p->mCapLost = 0;
        if (anim_ended(p)) {
            p->ChangeState(ST_WALK);
            return 1;
        }
        p->AdvanceAnim();
        return 1;
    default: break;
    }
    if (mode > kModeLastRoutine) {
        p->AdvanceAnim();
        return 1;
    }
    const s32 answer = p->RunSpecialMode(mode);
    if (advances_after(mode, answer)) p->AdvanceAnim();
    return 1;
}

s32 SpecialCleanup(Player* p) {
    const fx32 s = p->mGiantForm ? kGiantScale : kOne;
    p->classVector = {s, s, s};
    if (p->mSpecialKind == kKindLevelEnd) ClearTemporaryActors();
    return 1;
}

}  // namespace player_states
