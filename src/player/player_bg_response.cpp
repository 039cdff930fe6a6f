// The frame's surface response in its order of steps. A unit of its own, so
// that a test that records the frame's steps can stand in for it.
#include "src/collision/bg_check.h"
#include "src/player/player.h"

void Player::UpdateBgResponse() {
    ProbeSurfaces();
    mBgContacts = 0;
    if (mSkipBgResponse) return;
    mOnSteepFloor = mSlopeClass == 5;
    const bool snapped = SnapToFloor();
    mSnapped = snapped;
    mWallCheck.sphere.stepHeight = snapped ? 0 : 4096;
    RunBgCheck(snapped);
    UpdateFloorMusic();
    ApplySpecialFloor();
    CheckFallOut();
    CheckSqueeze();
    HazardContacts(&mWallCheck, this);
    UpdateGarroWaterRun();
    UpdateGarroSinkGrace();
}
