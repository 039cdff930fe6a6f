// The orange-ball billboard of the dark-world arena (daObjKb1Billboard_c,
// "ORANGE_BALL_BILLBOARD" 301, module ov044): one model, placed once where it
// was spawned and turned by its spawn yaw, drawn every frame; no collision, no
// behaviour, no answer to the player. The spawn parameter and the x and z
// spawn angles are not read.
//
// Its objects hold the class's own table (0 InitResources, 3
// CleanupResources, 6 returns 1, 9 the model's draw, 16 and 17 the
// destructors), not the seat, so a spawned billboard runs without census or
// traps.
//
// Start: the factory (292 bytes, cleared; the model built) and InitResources.
// Stop: CleanupResources gives the model file back; the destructor destroys
// the model. State: the actor's own fields. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/model.h"

struct fBase_c;

inline constexpr u16 kProfileOrangeBallBillboard = 301;
inline constexpr u32 kOrangeBallBillboardFactorySize = 292;

struct daObjKb1Billboard_c : dActor_c {
    Model model;
    u8 fileHeld;  // host bookkeeping: the model file is held by this billboard
    u8 pad[3];

    static s32 InitResources(daObjKb1Billboard_c* b);
    static s32 CleanupResources(daObjKb1Billboard_c* b);
    static s32 Render(daObjKb1Billboard_c* b);
};
static_assert(sizeof(daObjKb1Billboard_c) == kOrangeBallBillboardFactorySize);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(daObjKb1Billboard_c, model) == sizeof(dActor_c));
#pragma GCC diagnostic pop

fBase_c* daObjKb1Billboard_c_Create();
// The seat builder: on its first run the module's set-up (ov044_module_setup),
// then every one of the 31 slots of the hosted table.
void seat_daObjKb1Billboard_c();
