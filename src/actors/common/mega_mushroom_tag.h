// The mega-mushroom tags (daObjKinokoTag_c, actors 320 "MEGA_MUSHROOM_TAG",
// the invisible trigger, and 319 "MEGA_MUSHROOM_CREATE_TAG", the point where
// the mushroom appears): a pair joined by their group (parameter bits 0-7).
// The trigger fires when a player touches its cylinder or, when a stump
// stood within 150.0 of it at its first frame, when that stump is pounded
// down; then a mega mushroom jumps out at the create tag and both tags go for
// this level part.
//
// Start: the factory (the hosting row's, 272 bytes) and InitResources. Stop:
// CleanupResources gives back the mushroom's model file. State: the actor's
// own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileMushroomCreateTag = 319, kProfileMushroomTriggerTag = 320;
inline constexpr u16 kProfileStump = 27;
inline constexpr u32 kMushroomTagFactorySize = 272;

struct daObjKinokoTag_c : dActor_c {
    dCcAc_c cylinder;
    u8 linked;        // a stump was found within 150.0 at the first frame
    u8 group;         // parameter bits 0-7
    u8 partnerFound;  // a create tag of the group exists
    u8 stumpSearched;
    u8 fired;         // set by the linked stump when it is pounded
    u8 fileHeld;      // host bookkeeping: the mushroom's model file was taken

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // The pair fires: the mushroom at the create tag, both tags gone.
    void Fire();
};
static_assert(sizeof(daObjKinokoTag_c) <= kMushroomTagFactorySize);

// What the stump calls when it is pounded down: the tag fires next frame.
void daObjKinokoTag_c_SetFired(dActor_c* tag);

inline constexpr char kKinokoTagTrapWord[] = "KinokoTag";
// The two tags: one class, one seat; slot 9 draws nothing.
struct daObjKinokoTag_c_row : CompiledHubRow<kKinokoTagTrapWord> {
    using cls = daObjKinokoTag_c;
    static constexpr UnitId ids[] = {{kProfileMushroomCreateTag, "MEGA_MUSHROOM_CREATE_TAG", true},
                                     {kProfileMushroomTriggerTag, "MEGA_MUSHROOM_TAG", false}};
    static constexpr u32 size = kMushroomTagFactorySize;
    using members = Members<&daObjKinokoTag_c::cylinder>;
    using own = OwnSlots<MainSlots<daObjKinokoTag_c>>;
};
