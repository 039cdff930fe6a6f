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

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"
#include "src/actors/courses/placed_model.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u16 kProfileOrangeBallBillboard = 301;
inline constexpr u32 kOrangeBallBillboardFactorySize = 292;
// The billboard's model file, the module's one file reference.
inline constexpr u16 kOrangeBallBillboardModelFile = 1570;

struct daObjKb1Billboard_c : dActor_c {
    Model model;
    u8 fileHeld;  // host bookkeeping: the model file is held by this billboard
    u8 pad[3];

    s32 InitResources();
    s32 CleanupResources();
    s32 Render();
};
static_assert(sizeof(daObjKb1Billboard_c) == kOrangeBallBillboardFactorySize);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(daObjKb1Billboard_c, model) == sizeof(dActor_c));
#pragma GCC diagnostic pop

// The hosted table is the cartridge's own in the game's image (the module's
// data, by key; without it the unit's own), over the default base bodies; the
// seat builder runs the module's static initialiser first (its model
// reference; the module's other two initialisers do nothing). Slot 6
// keeps the body that returns 1 (the billboard has no behaviour).
struct daObjKb1Billboard_c_row : PlacedModelRow<daObjKb1Billboard_c> {
    static constexpr UnitId ids[] = {{kProfileOrangeBallBillboard, "ORANGE_BALL_BILLBOARD", true}};
    // The key's least size is the class's whole table (31 words).
    static u32* image_table() { return data_binding<u32>("courses.orange_ball_billboard.class_table"); }
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov044";
    static constexpr char probe_name[] = "ORANGE_BALL_BILLBOARD";
    using module_data = RowModuleData<NoModule, FileNumbers<kOrangeBallBillboardModelFile>>;
    using own = OwnSlots<Own<slot::InitResources, &daObjKb1Billboard_c::InitResources>,
                         Own<slot::CleanupResources, &daObjKb1Billboard_c::CleanupResources>,
                         ProbedRender<&daObjKb1Billboard_c::Render>>;
};
