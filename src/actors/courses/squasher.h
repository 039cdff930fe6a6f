// The squasher of the volcano interior (daObjFm_Doppan_c, "SQUASHER", actor
// 84, module ov023, level 15): a stone slab that stands upright until a
// player comes near, falls flat onto the floor in front of it, lies there,
// rises and waits before it can fall again. Its face is a collision mesh: a
// player under it is crushed by the mesh, a player on it rides it.
//
// Start: the module's once block (its layout check and relink, then the
// model's and the mesh's file references) before its table is built; the factory and InitResources take the model and the mesh. Stop:
// CleanupResources takes the mesh out of the collision world and gives both
// files back. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"
#include "src/actors/castle/bird.h"

inline constexpr u16 kProfileSquasher = 84;
inline constexpr u16 kSquasherModelFile = 1558, kSquasherKclFile = 1559;
inline constexpr u8 kSquasherStanding = 0, kSquasherFalling = 1, kSquasherLying = 2, kSquasherRising = 3,
                    kSquasherWaiting = 4;
inline constexpr s16 kSquasherFlat = -0x4000;
inline constexpr u16 kSquasherLieFrames = 60, kSquasherWaitFrames = 60;

struct daObjFm_Doppan_c : dBgActor_c {
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    s16 swingSpeed;     // pitch change a frame
    u16 counter;        // frames lying or waiting
    u8 state;
    u8 filesHeld;       // host bookkeeping: bit 0 the model, bit 1 the collision file

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
};

inline constexpr char kOv023Word[] = "ov023";
// The ov023 unit's row: one builder seats all 32 slots over the shared
// dBgActor_c tables (the module's once block first), the unit's traps
// ("ov023") in 13 and 14, the shared model draw behind the probe in 9.
struct daObjFm_Doppan_c_row : ModuleSolidRow<kOv023Word> {
    using cls = daObjFm_Doppan_c;
    static constexpr UnitId ids[] = {{kProfileSquasher, "SQUASHER", true}};
    using members = Members<&daObjFm_Doppan_c::shadow>;
    static constexpr char probe_name[] = "SQUASHER";
    using module_data = RowModuleData<Module<23>, FileNumbers<kSquasherModelFile, kSquasherKclFile>>;
    using own = OwnSlots<MainSlots<daObjFm_Doppan_c>, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
