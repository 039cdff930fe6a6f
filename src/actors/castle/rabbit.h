// The castle rabbit (daHopsel_c, actor 187 "RABBIT"): it hops along a level
// path, flees from a player that comes near and can be caught. Caught and
// carried it talks; on release it hands over its key (a RabbitKey of its
// kind, or for the rare gold rabbit one of the eight star keys) and later
// only talks. A rabbit belongs to one character (outside the recreation room,
// level 50, it is created only for that character; in level 50 it waits
// hidden while another plays); kind 7 is the rabbit of the kind-7 key.
//
// Parameter word: bits 0-7 the path (255: 0), bits 8-11 the kind, bits 12-15
// the character (15: 0).
//
// Start: the factory (the hosting row's, 1140 bytes) and InitResources, which
// refuses a rabbit whose entry conditions do not hold. Stop: the level's end;
// CleanupResources gives back the files. State: the actor's own fields, its
// 8-row state table, and the module's gold counter (the star keys owned at
// the module's start plus the gold rabbits made since: at most 8) and its
// kind-7 rabbit; the module's file references in a band of the image. Game
// thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileRabbit = 187;
inline constexpr u32 kRabbitFactorySize = 1140;
inline constexpr s8 kRecreationRoom = 50;
inline constexpr u32 kRabbitsOutBit = 0x40000000;  // save word 1

// The module's files: the body (file 932), its five animations (933 caught,
// 934 hop, 935 landing, 936 crouch, 937 idle) and the key's model (1106, the
// rabbit key's), references built on first use.
struct RabbitFiles {
    P32<SharedFilePtr> model, caught, hop, landing, crouch, idle, keyModel;
};
const RabbitFiles* rabbit_files();

enum RabbitStateId : u32 {
    kRabbitIdle, kRabbitCrouch, kRabbitRun, kRabbitLand, kRabbitCaught, kRabbitFree, kRabbitChat, kRabbitStarTalk,
    kRabbitStates
};

struct daHopsel_c : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim body;
    ShadowModel shadow;
    ShadowModel mirrorShadow;
    Matrix4x3 shadowMatrix;
    Matrix4x3 mirrorShadowMatrix;
    P32<const ActorState> state;
    s32 step;
    u8 mode;             // 0 free, 1 being caught, 2 held or just released
    u8 catchTalkStep;
    u8 waiting;
    u8 gold;
    s32 skin;
    Vec3 home;
    s32 path;
    s32 kind;
    s32 character;
    s32 nodeCount;
    s32 node;
    s32 direction;
    P32<Player> catcher;  // the player that caught or holds it
    P32<Player> talker;
    fx32 groundHeight;
    s32 skinFrame;
    u32 sparkle, splash;
    s16 targetYaw;
    u8 jumping;
    u8 filesHeld;        // host bookkeeping: bit n file n of the rabbit files

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnDinnetTryEat(Player* eater);

    RabbitStateId StateId() const;

    void EnterIdle();
    void TickIdle();
    void EnterCrouch();
    void TickCrouch();
    void EnterRun();
    void TickRun();
    void EnterLand();
    void TickLand();
    void EnterCaught();
    void TickCaught();
    void EnterFree();
    void TickFree();
    void EnterChat();
    void TickChat();
    void EnterStarTalk();
    void TickStarTalk();

    // The key of (kind, the player's character number) is owned.
    bool KeyOwned(const Player* p) const;
    void CatchTalk();
    void Animate(u32 file, bool hold);
    void UpdateMatrices();
    bool OnWater() const;
};
static_assert(sizeof(daHopsel_c) <= kRabbitFactorySize);

// The rabbit class's state row of an id (null past the last row).
const ActorState* rabbit_state_row(RabbitStateId id);
// The module's start: the gold counter := the star keys owned.
void rabbit_module_start();
// The module's gold counter and its kind-7 rabbit (null: none).
s32& rabbit_gold_counter();
daHopsel_c*& rabbit_kind_seven();

// The states in cell order (enter, tick).
inline constexpr char kRabbitStateTable[] = "Rabbit";
inline constexpr StateEntry* kRabbitStateCells[] = {
    state_routine<&daHopsel_c::EnterIdle>,     state_routine<&daHopsel_c::TickIdle>,
    state_routine<&daHopsel_c::EnterCrouch>,   state_routine<&daHopsel_c::TickCrouch>,
    state_routine<&daHopsel_c::EnterRun>,      state_routine<&daHopsel_c::TickRun>,
    state_routine<&daHopsel_c::EnterLand>,     state_routine<&daHopsel_c::TickLand>,
    state_routine<&daHopsel_c::EnterCaught>,   state_routine<&daHopsel_c::TickCaught>,
    state_routine<&daHopsel_c::EnterFree>,     state_routine<&daHopsel_c::TickFree>,
    state_routine<&daHopsel_c::EnterChat>,     state_routine<&daHopsel_c::TickChat>,
    state_routine<&daHopsel_c::EnterStarTalk>, state_routine<&daHopsel_c::TickStarTalk>};

struct daHopsel_c_row : UnitRow {
    // The class's file references (932 to 937 and the key's model 1106) and
    // the record that hands them to the rabbits and their keys.
    using module_data =
        RowModuleData<NoModule, FileNumbers<932, 933, 934, 935, 936, 937, 1106>, NoVariants, RabbitFiles>;
    using cls = daHopsel_c;
    static constexpr auto probe_model = &daHopsel_c::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileRabbit, "RABBIT", true}};
    static constexpr u32 size = 1140;
    using base = EnemyRoot;
    using members = Members<&daHopsel_c::cylinder, &daHopsel_c::checker, &daHopsel_c::body, &daHopsel_c::shadow,
                            &daHopsel_c::mirrorShadow>;
    using prelude = Calls<&rabbit_module_start>;
    static constexpr char probe_name[] = "RABBIT";
    using states = States<ByRowNumber<&daHopsel_c::state>, ActorState, kRabbitStates, kRabbitStateTable,
                          HostCells<kRabbitStateCells>>;
    using own = OwnSlots<OwnSlots<MainSlots<daHopsel_c>, ProbedRender<&daHopsel_c::Render>>,
                         Own<slot::OnDinnetTryEat, &daHopsel_c::OnDinnetTryEat>>;
};
