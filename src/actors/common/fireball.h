// The fireball (Fireball, actor 254 "FIREBALL"): fired by enemies and bosses,
// it flies along its pitch and yaw, turns toward the closest player once it has
// reached its cruise speed (kind 3 keeps its launch yaw), burns a player it
// touches, can be knocked away by an attack, and bursts when it has flown its
// range or meets a wall or a burning floor; kind 0 may leave a cap or a coin,
// kind 4 a coin.
//
// Parameter word: bits 0-2 the kind. The spawner sets the position, the pitch
// (motion rotation x), the yaw, the cruise speed and the mirror flag.
//
// Start: the factory (the hosting row's, 888 bytes) and InitResources. Stop:
// destroyed at its burst. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/runtime_spawn_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;

inline constexpr u16 kFireballProfile = 254;
inline constexpr u32 kFireballFactorySize = 888;
inline constexpr fx32 kFireballRange = 0x5DC000;  // 1500.0

struct Fireball : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    P32<Player> target;
    fx32 cruiseSpeed;
    fx32 travelled;
    fx32 range;
    s16 targetYaw;
    u16 frames;
    u8 fireKind;  // the parameter's bits 0-2
    u8 mirrorX;
    u8 pad[2];
    u32 fxHandleA;
    u32 fxHandleB;

    s32 InitResources();
    s32 Behavior();
    s32 OnDinnetTryEat(Player* eater);

    void Burst();
    void UpdateEffects();
    void DropCoin();
    void DropReward();
};
static_assert(sizeof(Fireball) <= kFireballFactorySize);

struct Fireball_row : RuntimeSpawnRow<kFireballProfile> {
    using cls = Fireball;
    static constexpr UnitId ids[] = {{kFireballProfile, "FIREBALL", true}};
    static constexpr u32 size = kFireballFactorySize;
    using base = EnemyRoot;
    using members = Members<&Fireball::cylinder, &Fireball::checker, &Fireball::shadow>;
    using own = OwnSlots<RuntimeSpawnTraps, Own<slot::InitResources, &Fireball::InitResources>,
                         Own<slot::Behavior, &Fireball::Behavior>, Own<slot::OnDinnetTryEat, &Fireball::OnDinnetTryEat>>;
};
