// Three small invisible actors of the common set: the climbable pole
// (daBar_c, actor 287 "INVISIBLE_POLE"), the warp trigger volume (daWarpkun_c,
// actor 347 "WARP"), which chooses the local player's warp destination, and
// the one-frame star creator (daSCre_c, actor 355 "POWER_STAR_CREATE"), which
// creates a star next to a player standing at it on its first frame.
//
// Parameter words: the pole: byte 0 its height (10 or less: 1.0 unit, else
// byte x 10.0 - 100.0), bit 8 a flag of its cylinder; the warp: bits 0-3 the
// radius and 4-7 the height in steps of 64.0, bits 12 up the destination - 1;
// the star creator: bits 0-3 the star.
//
// Start: the factories (the hosting rows') and InitResources. Stop: none.
// State: the actors' own fields. Game thread only.
#pragma once

#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/level/level_objects.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

// kProfileWarp (347) is the level objects' (src/level/level_objects.h).
inline constexpr u16 kProfileInvisiblePole = 287, kProfileStarCreator = 355;
inline constexpr u32 kStarCreatorFactorySize = 212;

struct daBar_c : dActor_c {
    dCcAc_c cylinder;
    s32 InitResources();
    s32 Behavior();
    // The pole's height for a parameter word.
    static fx32 HeightOf(u32 param);
};

struct daWarpkun_c : dActor_c {
    dCcAc_c cylinder;
    u8 used;  // a touching player was dealt with; 0 again once nothing touches
    s32 InitResources();
    s32 Behavior();
};

struct daSCre_c : dActor_c {
    s32 Behavior();
};
static_assert(sizeof(daSCre_c) <= kStarCreatorFactorySize);

// POWER_STAR_CREATE: only its Behavior is its own.
struct daSCre_c_row : UnitRow {
    using cls = daSCre_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileStarCreator, "POWER_STAR_CREATE", true}};
    static constexpr u32 size = 212;
    using base = ActorRoot;
    using own = OwnSlots<Own<slot::Behavior, &daSCre_c::Behavior>>;
};

struct daBar_c_row : LevelCommonRow {
    using cls = daBar_c;
    static constexpr UnitId ids[] = {{kProfileInvisiblePole, "INVISIBLE_POLE", true}};
    using base = ActorRoot;
    using members = Members<&daBar_c::cylinder>;
    static u32* image_table() { return data_binding<u32>("invisible_pole.class_table"); }
    using own = OwnSlots<Own<slot::InitResources, &daBar_c::InitResources>, Own<slot::Behavior, &daBar_c::Behavior>>;
};

struct daWarpkun_c_row : LevelCommonRow {
    using cls = daWarpkun_c;
    static constexpr UnitId ids[] = {{kProfileWarp, "WARP", true}};
    using base = ActorRoot;
    using members = Members<&daWarpkun_c::cylinder>;
    static u32* image_table() { return data_binding<u32>("warp.class_table"); }
    using own =
        OwnSlots<Own<slot::InitResources, &daWarpkun_c::InitResources>, Own<slot::Behavior, &daWarpkun_c::Behavior>>;
};
