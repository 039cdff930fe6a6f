// The fire-sea course's elevator (actor 140 "FIRE_SEA_ELEVATOR"): the part of
// its record and its mesh's touch callback that other lifts share. The touch
// callback marks the elevator stood on when a player touches its mesh; the
// water city's arrow lift, laid out the same way, installs it too.
//
// Start: none of its own here. Stop: none. State: the actor's own fields.
// Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/bg_actor.h"

struct FireSeaElevator : dBgActor_c {
    s32 homeHeight;
    u16 counter;
    u8 stoodOn;  // a player touched the mesh this frame
    u8 state;

    // Sets stood-on when the toucher is a player (actor 191).
    void OnTouched(dActor_c* toucher);
};
