// The frame's move: the currents, then the framework's move, slower on
// sloped ground. A unit of its own, so that a test that records the frame's
// steps can stand in for it.
#include "src/player/player.h"

void Player::UpdatePosition() {
    if (!mIsNoControl) ApplyFloorCurrent();
    if ((mBgContacts & kBgGround) || mInWater) ApplyPathCurrent(true);
    if (mPoleNode) return;
    if (!mAirborne) {
        const fx32 speed = horzSpeed;
        horzSpeed = player_fx_mul(speed, mFloorNormal.y);
        Move(nullptr);
        horzSpeed = speed;
    } else {
        Move(nullptr);
    }
    ClampSwimToSurface();
}
