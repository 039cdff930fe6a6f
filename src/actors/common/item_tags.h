// The hidden items of the brick blocks (BrickBlock, actors 321
// "ONE_UP_MUSHROOM_BLOCK_TAG", 322 "MEGA_MUSHROOM_BLOCK_TAG", 323
// "GREEN_SHELL_BLOCK_TAG", 324 "SILVER_STAR_BLOCK_TAG"): an invisible actor
// that attaches itself to the nearest brick block and lets its item out
// when the brick breaks; the cannon hatch (daObjCannonShutter_c, actor 14
// "CANNON_HATCH"), which covers a course's cannon until it is opened and
// then slides away for good; and the static mesh objects (WarpPipe: 61
// "STATIC_ROCK", 59 "ROCK_TRIANGLE", 49 "FORTRESS_TOWER", 298 "WARP_PIPE",
// 340 "CG_STAIRS", 341 "ROPE_BARRIER"), a model and a collision mesh kept
// registered only while a player is near.
//
// Start: the factories (the hosting rows') and InitResources. Stop:
// CleanupResources takes the meshes out of the world and gives back what
// was taken. State: the actors' own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "hosting/seats/level_common_seats.h"
#include "src/actors/castle/bird.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileCannonHatch = 14, kProfileFirstTag = 321;
inline constexpr u32 kItemTagFactorySize = 220, kCannonHatchFactorySize = 816, kStaticMeshFactorySize = 800;
inline constexpr u32 kItemTagKinds = 4, kStaticMeshIndexes = 6;

enum ItemTagKind : u8 { kTagOneUp = 0, kTagGiantMushroom, kTagShell, kTagSilverStar };

struct BrickBlock : dActor_c {
    u8 starNumber;
    u8 slot;       // the silver star's slot-table entry
    u8 released;   // set by the brick when it breaks
    u8 kind;       // ItemTagKind
    u8 attached;
    u8 filesHeld;  // host bookkeeping: bit 0 the model (bits 0-1 the two shared files)

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // The content routine of a kind (the image's four cells run these).
    s32 Release(int kind);
};
static_assert(sizeof(BrickBlock) <= kItemTagFactorySize);

struct daObjCannonShutter_c : dBgActor_c {
    Vec3 start;
    u8 moving;
    u8 phase;      // 0 sinking, 1 sliding
    u8 open;
    u8 filesHeld;  // host bookkeeping: the model and the collision file

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Starts the hatch moving.
    void Open();
};
static_assert(sizeof(daObjCannonShutter_c) <= kCannonHatchFactorySize);

struct WarpPipe : dBgActor_c {
    u8 modelIndex;
    u8 filesHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // The model index of an actor id (kStaticMeshIndexes for another id).
    static u8 IndexOf(u16 profile_id);
};
static_assert(sizeof(WarpPipe) <= kStaticMeshFactorySize);


struct daObjCannonShutter_c_row : LevelCommonSolidRow {
    using cls = daObjCannonShutter_c;
    static constexpr UnitId ids[] = {{kProfileCannonHatch, "CANNON_HATCH", true}};
    static constexpr u32 size = 816;
    using base = BgActorRoot;
    static constexpr char probe_name[] = "CANNON_HATCH";
    using own = OwnSlots<MainSlots<daObjCannonShutter_c>, ProbedRender<&daObjCannonShutter_c::Render>>;
};

// The tag's state table: one cell per kind, the image's four (proved and
// given their host bodies by item_tag_state_mount) or the host's own, bound
// by the row's seat.
inline constexpr char kItemTagStateTable[] = "ItemTag";
void item_tag_state_seat(StateTable<StateMemberFn>& table);

struct BrickBlock_row : LevelCommonRow {
    using cls = BrickBlock;
    static constexpr UnitId ids[] = {{321, "ONE_UP_MUSHROOM_BLOCK_TAG", true},
                                     {322, "MEGA_MUSHROOM_BLOCK_TAG", false},
                                     {323, "GREEN_SHELL_BLOCK_TAG", false},
                                     {324, "SILVER_STAR_BLOCK_TAG", false}};
    static constexpr u32 size = 220;
    using base = ActorRoot;
    using states = States<OneFunction<&BrickBlock::kind>, StateMemberFn, kItemTagKinds, kItemTagStateTable,
                          SeatWith<&item_tag_state_seat>>;
    using own =
        OwnSlots<Own<slot::InitResources, &BrickBlock::InitResources>,
                 Own<slot::CleanupResources, &BrickBlock::CleanupResources>, OwnWord<slot::Behavior, &item_tag_probed_behavior>>;
};

struct WarpPipe_row : LevelCommonSolidRow {
    using cls = WarpPipe;
    static constexpr UnitId ids[] = {{61, "STATIC_ROCK", true},     {59, "ROCK_TRIANGLE", false},
                                     {49, "FORTRESS_TOWER", false}, {298, "WARP_PIPE", false},
                                     {340, "CG_STAIRS", false},     {341, "ROPE_BARRIER", false}};
    static constexpr u32 size = 800;
    using base = BgActorRoot;
    static constexpr char probe_name[] = "WARP_PIPE";
    using own = OwnSlots<MainSlots<WarpPipe>, ProbedRender<&Bird::Render>>;
};
