// The translucent cloud of the wing-cap tower course (daObjKumo_c, "CLOUD"
// 314, module ov039): one model placed where it was spawned and turned by its
// spawn yaw; no collision, no answer to the player. Its only work keeps
// overlapping clouds drawn in a steady order: every frame it gives its model
// the polygon id 2 + its rank, the rank being 1 + the number of other clouds
// nearer than it to its own view-space point (the point the actor base keeps
// for culling and sound). Clouds at the same distance share a rank. The
// spawn parameter is not read.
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

inline constexpr u16 kProfileCloud = 314;
inline constexpr u32 kCloudFactorySize = 292;
// The polygon id of the nearest cloud (rank 1).
inline constexpr u32 kCloudFirstPolygonId = 3;

struct daObjKumo_c : dActor_c {
    Model model;  // right after the actor: the shared model render draws it
    u8 fileHeld;  // host bookkeeping: the model file is held by this cloud
    u8 pad[3];

    static fBase_c* Create();
    static s32 InitResources(daObjKumo_c* c);
    static s32 CleanupResources(daObjKumo_c* c);
    static s32 Behavior(daObjKumo_c* c);
};
static_assert(sizeof(daObjKumo_c) == kCloudFactorySize);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(daObjKumo_c, model) == sizeof(dActor_c));
#pragma GCC diagnostic pop

// The seat builder: on its first run the module's set-up (ov039_module_setup),
// then every one of the 31 slots of the hosted table, which the objects hold.
void seat_daObjKumo_c();
