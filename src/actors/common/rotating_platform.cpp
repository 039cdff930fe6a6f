#include "src/actors/common/rotating_platform.h"

s32 RotatingPlatform::Behavior(RotatingPlatform* p) {
    p->motionAngle[1] = u16(p->motionAngle[1] + p->motionAngle[2]);
    p->rotation[1] = p->motionAngle[1];
    dBgActor_c::UpdateModelMatrix(p);
    if (dBgActor_c::UpdateClsnByRangeIfShown(p, 0, 0)) dBgActor_c::UpdateClsnTransform(p);
    return 1;
}

