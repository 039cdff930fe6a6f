// The castle basement (level 4) is flooded until both of its switch pillars
// are ground-pounded. A pillar (daObjC0_Switch_c, actor 34 "SWITCH_PILLAR")
// sinks by 100.0 when pounded; the second pillar pressed sets save word 2 bit
// 0x80000 (the basement drained). The water (BasementWater, actor 35
// "BASEMENT_WATER") is the surface with its own collision mesh: once the flag
// is set it sinks by 1200.0 at 5.0 a frame with a looping sound and the drain
// jingle, then applies the level's drained layout. Both start low on a later
// visit.
//
// Start: the factories (the ov012 unit's rows, 800 and 832 bytes) and
// InitResources. Stop: CleanupResources takes the mesh out and gives back
// the files. State: the actors' own fields; the water publishes the stage's
// water height every frame. The file references live in a band of the image;
// the attribute table and the water's texture animation are the module's
// data. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/animation.h"

struct fBase_c;
struct Model;
struct Player;

inline constexpr u16 kProfileSwitchPillar = 34, kProfileBasementWater = 35;
inline constexpr u32 kSwitchPillarFactorySize = 800, kBasementWaterFactorySize = 832;
inline constexpr u32 kBasementDrainedBit = 0x80000;  // save word 2

// Whether the basement is drained (save word 2 bit 0x80000).
bool basement_drained();

struct daObjC0_Switch_c : dBgActor_c {
    u8 pressed;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the mesh

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The other pillar (null when this one was already pressed or there is
    // none); the flag once both are pressed.
    dActor_c* OnGroundPounded(Player* player);
};
static_assert(sizeof(daObjC0_Switch_c) <= kSwitchPillarFactorySize);

struct BasementWater : dBgActor_c {
    TextureTransformer textureAnim;
    fx32 lowLevel;
    u32 loopHandle;
    u16 jingleCounter;
    u8 draining;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the mesh

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(BasementWater) <= kBasementWaterFactorySize);

// What the ov012 probes read: each class's model.
Model* model_member(daObjC0_Switch_c* self);
Model* model_member(BasementWater* self);

inline constexpr char kOv012Word[] = "ov012";
// The ov012 unit: 32-slot dBgActor_c tables whose traps name the unit.
// Each row's module data: its file references (the pillar's model 1449 and
// mesh 1450, the water's 1451 and 1452) and the record that hands them with
// the module's attribute table to the mesh.
struct daObjC0_Switch_c_row : ModuleSolidRow<kOv012Word> {
    using module_data = RowModuleData<NoModule, FileNumbers<1449, 1450>, NoVariants, BgActorFiles>;
    using cls = daObjC0_Switch_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileSwitchPillar, "SWITCH_PILLAR", true}};
    static constexpr u32 size = kSwitchPillarFactorySize;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr char probe_name[] = "SWITCH_PILLAR";
    using own = OwnSlots<MainSlots<daObjC0_Switch_c>, ProbedRender<&daObjC0_Switch_c::Render>,
                         OwnAddress<slot::OnGroundPounded, &daObjC0_Switch_c::OnGroundPounded>>;
};

struct BasementWater_row : ModuleSolidRow<kOv012Word> {
    using module_data = RowModuleData<NoModule, FileNumbers<1451, 1452>, NoVariants, BgActorFiles>;
    using cls = BasementWater;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileBasementWater, "BASEMENT_WATER", true}};
    static constexpr u32 size = kBasementWaterFactorySize;
    using members = Members<&BasementWater::textureAnim>;
    static constexpr char probe_name[] = "BASEMENT_WATER";
    using own = OwnSlots<MainSlots<BasementWater>, ProbedRender<&BasementWater::Render>>;
};
