// Two invisible level objects that work through one bit of the shared event
// mask: the enemy switch tag (EnemySwitchTag, actor 357 "ENEMY_SWITCH_TAG")
// sets its bit when something enters its cylinder, and the enemy spawner
// (EnemySpawner, actor 358 "ENEMY_SPAWNER") watching the same bit lets out a
// walking bomb with its fuse lit each time the bit turns on.
//
// Tag level words: parameter bits 0-4 the event bit, bit 5 repeat; rotation x
// the radius step (100.0 each, from one), rotation y the height step (200.0
// each, from one), rotation z the rearm time (150 frames when not above 0).
// Spawner: the event bit is the low five bits of rotation z.
//
// Start: the factories (the hosting rows') and InitResources. Stop: the tag's
// CleanupResources clears its bit, the spawner's gives back the bomb's model
// file. State: the actors' own fields and the event bit. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileEnemySwitchTag = 357, kProfileEnemySpawner = 358;
inline constexpr u32 kEnemySwitchTagFactorySize = 272, kEnemySpawnerFactorySize = 224;
inline constexpr s16 kTagDefaultRearm = 150;

struct EnemySwitchTag : dActor_c {
    dCcAc_c cylinder;
    s16 rearmTime;
    s16 rearmTimer;
    u8 repeat;
    u8 eventBit;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
};
static_assert(sizeof(EnemySwitchTag) <= kEnemySwitchTagFactorySize);

struct EnemySpawner : dActor_c {
    u16 spawnId;
    u32 previous;  // the bit's state in the previous frame
    u8 eventBit;
    u8 fileHeld;   // host bookkeeping: the bomb's model file is held

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
};
static_assert(sizeof(EnemySpawner) <= kEnemySpawnerFactorySize);


struct SharedFilePtr;
// The walking bomb's model file record (the game data's, under
// walking_bomb.model_file; null without it), which a spawner keeps loaded
// while it lives.
SharedFilePtr* walking_bomb_model_file();

// The C entries the hosted slots run.

// The tag and the spawner: one small unit each, generic traps, Render returns 1.
struct EnemySwitchTag_row : UnitRow {
    using cls = EnemySwitchTag;
    static constexpr UnitId ids[] = {{kProfileEnemySwitchTag, "ENEMY_SWITCH_TAG", true}};
    static constexpr u32 size = kEnemySwitchTagFactorySize;
    using base = ActorRoot;
    using members = Members<&EnemySwitchTag::cylinder>;
    using own = OwnSlots<MainSlots<EnemySwitchTag>>;
};
struct EnemySpawner_row : UnitRow {
    using cls = EnemySpawner;
    static constexpr UnitId ids[] = {{kProfileEnemySpawner, "ENEMY_SPAWNER", true}};
    static constexpr u32 size = kEnemySpawnerFactorySize;
    using base = ActorRoot;
    using own = OwnSlots<MainSlots<EnemySpawner>>;
};
