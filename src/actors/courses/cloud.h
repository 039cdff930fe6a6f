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

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"
#include "src/actors/castle/bird.h"
#include "src/actors/courses/placed_model.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u16 kProfileCloud = 314;
// The cloud's model file, the module's one file reference.
inline constexpr u16 kCloudModelFile = 1141;
inline constexpr u32 kCloudFactorySize = 292;
// The polygon id of the nearest cloud (rank 1).
inline constexpr u32 kCloudFirstPolygonId = 3;

struct daObjKumo_c : dActor_c {
    Model model;  // right after the actor: the shared model render draws it
    u8 fileHeld;  // host bookkeeping: the model file is held by this cloud
    u8 pad[3];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
};
static_assert(sizeof(daObjKumo_c) == kCloudFactorySize);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(daObjKumo_c, model) == sizeof(dActor_c));
#pragma GCC diagnostic pop

// The hosted table is the cartridge's own in the game's image (the module's
// data, by key; without it the unit's own), over the default base bodies; the
// objects dispatch through it, so its census counts their destruction. The
// seat builder runs the module's once block first (its layout check and
// relink, then the static initialiser's model reference). Slot 9 is
// the shared model render (the model right after the actor, drawn through its
// own table); 13 and 14 the generic traps.
struct daObjKumo_c_row : PlacedModelRow<daObjKumo_c> {
    static constexpr UnitId ids[] = {{kProfileCloud, "CLOUD", true}};
    // The key's least size is the class's whole table (31 words).
    static u32* image_table() { return data_binding<u32>("courses.cloud.class_table"); }
    using module_data = RowModuleData<Module<39>, FileNumbers<kCloudModelFile>>;
    using own = OwnSlots<MainSlots<daObjKumo_c>, Own<slot::Render, &Bird::Render>>;
};
