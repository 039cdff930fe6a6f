/*
 * Adds motionAngle[2] to the yaw each frame, wrapping at 16 bits, then refreshes the model and
 * collision poses.
 */
#include "src/actors/common/rotating_platform.h"

s32 RotatingPlatform::Behavior() {
    motionAngle[1] = u16(motionAngle[1] + motionAngle[2]);
    rotation[1] = motionAngle[1];
    dBgActor_c::UpdateModelMatrix(this);
    if (dBgActor_c::UpdateClsnByRangeIfShown(this, 0, 0)) dBgActor_c::UpdateClsnTransform(this);
    return 1;
}

