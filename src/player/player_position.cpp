// The frame's move: the currents, then the framework's move, slower on
// sloped ground. A unit of its own, so that a test that records the frame's
// steps can stand in for it.
#include "src/player/player.h"

void Player::UpdatePosition(Player* p) {
    if (!p->mIsNoControl) ApplyFloorCurrent(p);
    if ((p->mBgContacts & kBgGround) || p->mInWater) ApplyPathCurrent(p, true);
    if (p->mPoleNode) return;
    if (!p->mAirborne) {
        const fx32 speed = p->horzSpeed;
        p->horzSpeed = player_fx_mul(speed, p->mFloorNormal.y);
        p->Move(nullptr);
        p->horzSpeed = speed;
    } else {
        p->Move(nullptr);
    }
    ClampSwimToSurface(p);
}
