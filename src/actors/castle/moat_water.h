// The castle grounds' moat: its water surface (daObjMcWater_c, actor 338
// "CASTLE_WATER"), with an animated texture and a collision mesh, that sits
// 700.0 down once the moat is drained, tells the other actors how high the
// water stands (the stage's water height: at most 100.0 below its surface)
// and places the waterfall's seven mists; and the metal grate
// (daObjMc_Metalnet_c, actor 339 "METAL_NET"), a mesh that stands only while
// its rule holds (parameter low byte 0xFF: while the moat is full; else
// while fewer than 150 stars are collected; always in versus).
//
// Start: the factories (the hosting rows', 824 and 800 bytes) and
// InitResources. Stop: CleanupResources takes the mesh out and gives back
// the model and collision files. State: the actors' own fields; the height
// the water publishes is the stage's water height. The meshes' attribute
// tables and the water's texture animation are the game data's (keys
// grounds.moat_water.attributes, grounds.metal_grate.attributes and
// grounds.moat_water.texture_animation): without them the meshes keep their
// default attributes and the texture stands still. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/models/animation.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileCastleWater = 338, kProfileMetalNet = 339;
inline constexpr u32 kCastleWaterFactorySize = 824, kMetalNetFactorySize = 800;
inline constexpr u16 kCastleWaterModelFile = 1683, kCastleWaterKclFile = 1684;
inline constexpr u16 kMetalNetModelFile = 1681, kMetalNetKclFile = 1682;
inline constexpr u32 kMoatDrainedBit = 0x80000;  // of save word 2
inline constexpr u32 kMoatMists = 7;

struct daObjMcWater_c : dBgActor_c {
    TextureTransformer texture;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the collision file

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daObjMcWater_c) <= kCastleWaterFactorySize);

struct daObjMc_Metalnet_c : dBgActor_c {
    u8 filesHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daObjMc_Metalnet_c) <= kMetalNetFactorySize);

// Whether the moat has been drained (bit 0x80000 of save word 2).
bool moat_drained();


struct daObjMcWater_c_row : UnitRow {
    using cls = daObjMcWater_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileCastleWater, "CASTLE_WATER", true}};
    static constexpr u32 size = 824;
    using base = BgActorRoot;
    using members = Members<&daObjMcWater_c::texture>;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "CASTLE_WATER";
    using own =
        OwnSlots<OwnSlots<MainSlots<daObjMcWater_c>, ProbedRender<&daObjMcWater_c::Render>>,
                 Empty<slot::OnPendingDestroy>>;
};

struct daObjMc_Metalnet_c_row : UnitRow {
    using cls = daObjMc_Metalnet_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileMetalNet, "METAL_NET", true}};
    static constexpr u32 size = 800;
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "METAL_NET";
    static constexpr auto census_target = &dbgactor_destroy;
    using own = OwnSlots<MainSlots<daObjMc_Metalnet_c>, ProbedRender<&daObjMc_Metalnet_c::Render>>;
};
