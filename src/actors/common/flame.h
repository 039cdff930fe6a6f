// The standing flames (daObjFire_c, actors 316 "RED_FLAME" and 317
// "BLUE_FLAME"): a flame that burns a player who touches it; swallowed, it
// goes out and lights again 30 frames later with a puff. The two ids differ
// only in the flame's emitter.
//
// Start: the factory (the hosting row's, 280 bytes, zero-filled) and
// InitResources. Stop: nothing held. State: the actor's own fields. Game
// thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"

struct fBase_c;

inline constexpr u16 kProfileRedFlame = 316, kProfileBlueFlame = 317;
inline constexpr u32 kFlameFactorySize = 280;
inline constexpr u8 kFlameRelight = 30;

struct daObjFire_c : dActor_c {
    Vec3 home;
    u8 relight;  // frames until the flame burns again
    u8 pad2[3];
    dCcAc_c cylinder;

    static s32 InitResources(daObjFire_c* flame);
    static s32 Behavior(daObjFire_c* flame);
};
static_assert(sizeof(daObjFire_c) <= kFlameFactorySize);

fBase_c* daObjFire_c_Create();
void seat_daObjFire_c();
