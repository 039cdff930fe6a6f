// Four small objects of the common set:
// - OneUpLogo (actor 331 "ONE_UP_LOGO"): the logo that hops up when an extra
//   life is given, showing the chain count's frame of its texture sequence;
// - daObjAbuku_c (actor 291 "BUBBLE"): an air bubble under water that wobbles
//   along and refills three units of health to the player who touches it;
// - daChRoom_c (actor 348 "CHANGE_ROOM"): an invisible gate that moves the
//   player into the area of the side it crosses to;
// - daObjPushblock_c (actor 192 "PUSHABLE_BLOCK"): a solid block players push
//   along the floor, never off an edge or onto another height.
//
// Start: each class's factory (its hosting row's) and InitResources. Stop:
// the logo gives back its files, the block takes its mesh out of the world
// and gives back its files. State: the actors' own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"
#include "src/framework/runtime_spawn_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileOneUpLogo = 331, kProfileBubble = 291, kProfileChangeRoom = 348,
                     kProfilePushblock = 192;
inline constexpr u32 kOneUpLogoFactorySize = 336, kPushblockFactorySize = 1268;

struct OneUpLogo : dActor_c {
    Model model;
    TextureSequence sequence;
    Vec3 homePos;
    u32 followId;
    fx32 followOffset;
    u8 bounced;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the texture sequence
    u16 showDelay;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The texture sequence frame a parameter shows (the chain count 1-8).
    static u32 FrameOf(u32 param);
};
static_assert(sizeof(OneUpLogo) <= kOneUpLogoFactorySize);

struct daObjAbuku_c : dActor_c {
    u16 phase;
    u16 lifeTimer;
    fx32 amplitude;
    u32 emitter;
    dCcAc_c cylinder;

    s32 InitResources();
    s32 Behavior();
    void Pop();
};

struct daChRoom_c : dActor_c {
    s32 InitResources();
    s32 Behavior();
};

struct daObjPushblock_c : dBgActor_c {
    dBgCh_Actr checker;
    fx32 floorY;
    Vec3 homePos;
    u32 sound;
    P32<dActor_c> linkedActor;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the collision file
    u8 pad[3];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnPushed(Player* pusher);
    s32 Break();
    // The giant counts the block toward its chain bonus and knocks it away;
    // its Behavior then runs the tumble, which breaks it (slot 31) when the
    // count is out. A block already tumbling keeps its count.
    s32 OnHitByMegaChar(Player* giant);
    // The floor under a point (the probe's start height when there is none).
    fx32 FloorAt(const Vec3& from) const;
};
static_assert(sizeof(daObjPushblock_c) <= kPushblockFactorySize);


struct OneUpLogo_row : UnitRow {
    using cls = OneUpLogo;
    static constexpr auto probe_model = &OneUpLogo::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileOneUpLogo, "ONE_UP_LOGO", true}};
    static constexpr u32 size = 336;
    using base = ActorRoot;
    using members = Members<&OneUpLogo::model, &OneUpLogo::sequence>;
    static constexpr char probe_name[] = "ONE_UP_LOGO";
    using own = OwnSlots<MainSlots<OneUpLogo>, ProbedRender<&OneUpLogo::Render>>;
};

struct daChRoom_c_row : UnitRow {
    using cls = daChRoom_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileChangeRoom, "CHANGE_ROOM", true}};
    using base = ActorRoot;
    using own =
        OwnSlots<Own<slot::InitResources, &daChRoom_c::InitResources>, Own<slot::Behavior, &daChRoom_c::Behavior>>;
};

struct daObjPushblock_c_row : UnitRow {
    using cls = daObjPushblock_c;
    static constexpr UnitId ids[] = {{kProfilePushblock, "PUSHABLE_BLOCK", true}};
    static constexpr u32 size = 1268;
    using base = BgActorRoot;
    using members = Members<&daObjPushblock_c::checker>;
    static constexpr int words = 32;
    static u32* image_table() { return image_pushblock_table().word; }
    using prelude = Calls<&base_tables_init>;
    using own = OwnSlots<MainSlots<daObjPushblock_c>, Own<slot::Render, &daObjPushblock_c::Render>,
                         Own<slot::OnPushed, &daObjPushblock_c::OnPushed>,
                         Own<slot::OnHitByMegaChar, &daObjPushblock_c::OnHitByMegaChar>,
                         Own<slot::BgActorSlot31, &daObjPushblock_c::Break>>;
};

inline constexpr char kBubbleProbe[] = "BUBBLE";
struct daObjAbuku_c_row : RuntimeSpawnRow<kProfileBubble> {
    using cls = daObjAbuku_c;
    static constexpr UnitId ids[] = {{kProfileBubble, "BUBBLE", true}};
    using base = ActorRoot;
    using members = Members<&daObjAbuku_c::cylinder>;
    using own = OwnSlots<RuntimeSpawnTraps, Own<slot::InitResources, &daObjAbuku_c::InitResources>,
                         OwnWord<slot::Behavior, &spawn_probed_behavior<kBubbleProbe, &daObjAbuku_c::Behavior>>>;
};
