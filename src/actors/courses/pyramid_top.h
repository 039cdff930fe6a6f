// The pyramid's capstone on the desert course (PyramidTop, "PYRAMID_TOP",
// actor 85, module ov024, level 16) and the four invisible tags around it
// (PyramidTag, "PYRAMID_TAG", actor 86). A tag that is touched counts once
// for the capstone and goes; when all four have been touched the capstone
// shakes and bobs, spins up and lifts off to the event music, and bursts once
// the music has faded in, setting event bit 14 and patching the level's map.
//
// Start: the module's once block (its layout check and relink, then the
// capstone's model and mesh file references) before the tables are built; the capstone's InitResources takes its model and mesh and clears the
// event bit; a tag's finds its capstone. Stop: the capstone's
// CleanupResources takes the mesh out of the collision world and gives both
// files back; a tag holds nothing. State: the actors' own fields and event
// bit 14 of the shared event mask. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u16 kProfilePyramidTop = 85, kProfilePyramidTag = 86;
inline constexpr u16 kPyramidTopModelFile = 1501, kPyramidTopKclFile = 1502;
inline constexpr u8 kPyramidWaiting = 0, kPyramidLifting = 1, kPyramidBursting = 2;
inline constexpr u8 kPyramidTags = 4;
inline constexpr int kPyramidEventBit = 14;
// The lift's frames: bobbing until this frame, then spinning up; at the
// last the capstone waits for the music.
inline constexpr u16 kPyramidBobFrames = 60, kPyramidLiftFrames = 150;
inline constexpr s16 kPyramidTopSpin = 6144;

struct PyramidTop : dBgActor_c {
    Model capstone;         // the visible capstone
    Matrix4x3 meshMatrix;   // the mesh's matrix, translation in world units
    Vec3 home;
    u32 emitter;            // the persistent effect that follows it
    s16 spinSpeed;
    u16 eventMusic;         // the event music's fade-in counter
    u16 counter;            // frames in the state
    u8 touchedTags;         // raised by the tags
    u8 state;
    u8 filesHeld;           // host bookkeeping: bit 0 the model, bit 1 the collision file

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};

struct PyramidTag : dActor_c {
    dCcAc_c cylinder;
    u32 topId;              // the unique id of its capstone

    s32 InitResources();
    s32 Behavior();
};

inline constexpr char kOv024Word[] = "ov024";
// The ov024 unit's rows: the module's once block first, the unit's traps
// ("ov024") in 13 and 14. The capstone seats 32 slots over the shared
// dBgActor_c tables, its draw behind the probe in 9; the tag keeps the
// default bodies in 3 and 9.
struct PyramidTop_row : ModuleSolidRow<kOv024Word> {
    using cls = PyramidTop;
    static constexpr UnitId ids[] = {{kProfilePyramidTop, "PYRAMID_TOP", true}};
    using members = Members<&PyramidTop::capstone>;
    static constexpr char probe_name[] = "PYRAMID_TOP";
    static constexpr auto probe_model = &PyramidTop::capstone;
    using module_data = RowModuleData<Module<24>, FileNumbers<kPyramidTopModelFile, kPyramidTopKclFile>>;
    using own = OwnSlots<MainSlots<PyramidTop>, ProbedRender<&PyramidTop::Render>>;
};
struct PyramidTag_row : UnitRow {
    using cls = PyramidTag;
    static constexpr UnitId ids[] = {{kProfilePyramidTag, "PYRAMID_TAG", true}};
    using base = ActorRoot;
    using members = Members<&PyramidTag::cylinder>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov024";
    using module_data = RowModuleData<Module<24>, NoFiles>;
    using own = OwnSlots<Own<slot::InitResources, &PyramidTag::InitResources>,
                         Own<slot::Behavior, &PyramidTag::Behavior>>;
};
