// Small routines the course actors share: the footstep sound and dust of a
// walking enemy. The two closest-player helpers beside them are dActor_c's
// (src/framework/actor.h); their bodies are in this unit's source.
//
// Start: none. Stop: none. State: none of their own (the walker's step byte
// is the walker's). Game thread only.
#pragma once

#include "hosting/types.h"

struct Animation;
struct dActor_c;

inline constexpr u32 kFootstepSound = 228, kFootstepDustEffect = 249;
inline constexpr u16 kProfileTarrakWalker = 203;

// What the footstep step reads and writes of its walker: the animation whose
// frame it follows, the walker's step byte (set while a window's step was
// made) and its in-water byte (1: no dust).
struct FootstepWalker {
    const Animation* anim;
    u8* stepDone;
    u8 inWater;
};

// The footstep of a walking enemy: while the animation's whole frame lies in
// neither window [a, b] nor [c, d] the step byte is cleared; in a window, once
// per visit, sound 228 at the walker and, out of water, dust 249 beside the
// foot (the second foot past b).
void StepFootstepDust(dActor_c* actor, const FootstepWalker& walker, s32 a, s32 b, s32 c, s32 d);
