// The key a caught rabbit releases (RabbitKey, actor 229 "RABBIT_KEY"): it
// rises and spins, homes in on the closest player, and is collected in the
// player's pick-up pose, which grants it once: a rabbit key of (kind, the
// collector's character), the kind-7 key or a star key (kind 77). Then it
// asks whether the player wants to go to the minigame menu.
//
// Parameter word: bits 0-7 the kind (0-7, or 77 for a star key). The rabbit
// writes its own unique id into `source`.
//
// Start: the factory (the hosting row's, 416 bytes) and InitResources. Stop:
// the key marks itself for destruction when its talk ends or it sends the
// game to the minigame menu; CleanupResources gives back the model file.
// State: the actor's own fields and its 2-row state table. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileRabbitKey = 229;
// The shadow's matrix is kept in the object (the shadow list reads it at
// draw time), past the cartridge's 416 bytes.
inline constexpr u32 kRabbitKeyFactorySize = 480;
inline constexpr u32 kStarKeyKind = 77;

enum RabbitKeyStateId : u32 { kRabbitKeyRise, kRabbitKeyCollect, kRabbitKeyStates };

struct RabbitKey : dEnemyBase_c {
    Model body;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    P32<const ActorState> state;
    P32<Player> target;
    s32 step;
    s32 asked;
    s32 source;
    s32 kind;
    u8 fileHeld;  // host bookkeeping: the model file was taken

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    RabbitKeyStateId StateId() const;

    void EnterRise();
    void TickRise();
    void EnterCollect();
    void TickCollect();
    void Finish();
    void End();
};
static_assert(sizeof(RabbitKey) <= kRabbitKeyFactorySize);


// The states in cell order (enter, tick).
inline constexpr char kRabbitKeyStateTable[] = "RabbitKey";
inline constexpr StateEntry* kRabbitKeyStateCells[] = {
    state_routine<&RabbitKey::EnterRise>,    state_routine<&RabbitKey::TickRise>,
    state_routine<&RabbitKey::EnterCollect>, state_routine<&RabbitKey::TickCollect>};

struct RabbitKey_row : UnitRow {
    using cls = RabbitKey;
    static constexpr auto probe_model = &RabbitKey::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileRabbitKey, "RABBIT_KEY", true}};
    static constexpr u32 size = 480;
    using base = EnemyRoot;
    using members = Members<&RabbitKey::body, &RabbitKey::shadow>;
    static constexpr char probe_name[] = "RABBIT_KEY";
    using states = States<ByRowNumber<&RabbitKey::state>, ActorState, kRabbitKeyStates, kRabbitKeyStateTable,
                          HostCells<kRabbitKeyStateCells>>;
    using own = OwnSlots<MainSlots<RabbitKey>, ProbedRender<&RabbitKey::Render>>;
};
