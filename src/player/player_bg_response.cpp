// The frame's surface response in its order of steps. A unit of its own, so
// that a test that records the frame's steps can stand in for it.
#include "src/collision/bg_check.h"
#include "src/player/player.h"

void Player::UpdateBgResponse(Player* p) {
    ProbeSurfaces(p);
    p->mBgContacts = 0;
    if (p->mSkipBgResponse) return;
    p->mOnSteepFloor = p->mSlopeClass == 5;
    const bool snapped = SnapToFloor(p);
    p->mSnapped = snapped;
    p->mWallCheck.sphere.stepHeight = snapped ? 0 : 4096;
    RunBgCheck(p, snapped);
    UpdateFloorMusic(p);
    ApplySpecialFloor(p);
    CheckFallOut(p);
    CheckSqueeze(p);
    HazardContacts(&p->mWallCheck, p);
    UpdateGarroWaterRun(p);
    UpdateGarroSinkGrace(p);
}
