// The rotating platform that several courses share (RotatingPlatform: the
// first course's "ROTATING_PLATFORM_FRT", the water city's
// "ROTATING_PLATFORM_TID" and others): a solid platform that spins at a
// constant rate and carries and turns what stands on it. Each course module
// sets it up from its own file record and spin word
// (dBgActor_c::InitCollisionFromFile) and releases that record
// (dBgActor_c::ReleaseCollision); the behaviour is shared.
//
// Start: the course module's set-up. Stop: its release. State: the actor's
// own fields (the spin rate is the motion roll angle). Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/bg_actor.h"

struct RotatingPlatform : dBgActor_c {
    // One frame: the motion yaw grows by the spin rate and the yaw follows;
    // the model matrix; the mesh stays in the collision world while the
    // platform is shown, and then takes the new pose.
    s32 Behavior();
};

