// The castle's camera operator (CirropBro, actor 235 "CIRROP_BRO"). One class
// plays two roles by its parameter byte:
// - 0 or 255, the mirror variant: it stands where the reflection of the game
//   camera would be in the mirror wall and casts the player's mirrored shadow;
// - 1, the intro variant: on a fresh file it stages the castle grounds'
//   opening (six camera shots through the camera's script mode, three
//   messages), then waits hidden at the castle door, meets the player there
//   for the briefing and flies away for good. Once the briefing has begun
//   (save word 2 bit 0x20000) it is not created again; with the intro seen
//   (word 2 bit 0x80) it starts at the door.
// Any other byte names no variant and is refused with one line.
//
// Start: the factory (the hosting row's, 744 bytes) and InitResources. Stop:
// CleanupResources gives back the three files; the intro variant marks itself
// for destruction at the end of its flight away. State: the actor's own
// fields and its 11-row state table (by row pointer); the class's file
// references in a band of the image. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileCirropBro = 235;
inline constexpr u32 kCirropBroFactorySize = 744;

// The class's files: the body (file 727), its animation (728) and the lens's
// texture sequence (729), references built on first use.
struct CirropBroFiles {
    P32<SharedFilePtr> model, animation, lens;
};
const CirropBroFiles* cirrop_bro_files();
inline constexpr u32 kIntroSeenBit = 0x80, kBriefingTriggerBit = 0x10000, kBriefingBegunBit = 0x20000;  // word 2

enum CirropBroStateId : u32 {
    kCirropMirrorFollow, kCirropWaitAtDoor, kCirropFlyToPlayer, kCirropBriefing, kCirropFlyAway,
    kCirropIntroGreeting, kCirropIntroTurn, kCirropIntroTalk, kCirropIntroHover, kCirropIntroFlight,
    kCirropIntroPullBack, kCirropStates
};

struct CirropBro : dEnemyBase_c {
    ModelAnim body;
    ModelAnim spareBody;
    TextureSequence lens;
    ShadowModel shadowA;
    ShadowModel shadowB;
    Matrix4x3 shadowMatrixB;
    Matrix4x3 mirrorShadowMatrix;
    P32<const ActorState> state;
    P32<Player> partner;
    Vec3 home;
    Vec3 eye, target;
    s32 frame;
    s32 phase;
    s32 variant;
    s16 playerYaw;
    s32 talkStep;
    u8 hidden;
    u8 soundSpawned;  // the mirror's sound object was spawned
    u8 filesHeld;     // host bookkeeping: bit 0 model, 1 animation, 2 lens
    s32 spare;
    u32 loopHandle;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    CirropBroStateId StateId() const;

    void TickMirrorFollow();
    void EnterWaitAtDoor();
    void TickWaitAtDoor();
    void EnterFlyToPlayer();
    void TickFlyToPlayer();
    void EnterBriefing();
    void TickBriefing();
    void EnterFlyAway();
    void TickFlyAway();
    void EnterGreeting();
    void TickGreeting();
    void EnterTurn();
    void TickTurn();
    void EnterTalk();
    void TickTalk();
    void EnterHover();
    void TickHover();
    void EnterFlight();
    void TickFlight();
    void EnterPullBack();
    void TickPullBack();

    void UpdateShadowOperator();
    void UpdateShadowMirror();
};
static_assert(sizeof(CirropBro) <= kCirropBroFactorySize);


// The states in cell order (enter, tick).
inline constexpr char kCirropStateTable[] = "CirropBro";
inline constexpr StateEntry* kCirropStateCells[] = {
    nullptr,                                     state_routine<&CirropBro::TickMirrorFollow>,
    state_routine<&CirropBro::EnterWaitAtDoor>,  state_routine<&CirropBro::TickWaitAtDoor>,
    state_routine<&CirropBro::EnterFlyToPlayer>, state_routine<&CirropBro::TickFlyToPlayer>,
    state_routine<&CirropBro::EnterBriefing>,    state_routine<&CirropBro::TickBriefing>,
    state_routine<&CirropBro::EnterFlyAway>,     state_routine<&CirropBro::TickFlyAway>,
    state_routine<&CirropBro::EnterGreeting>,    state_routine<&CirropBro::TickGreeting>,
    state_routine<&CirropBro::EnterTurn>,        state_routine<&CirropBro::TickTurn>,
    state_routine<&CirropBro::EnterTalk>,        state_routine<&CirropBro::TickTalk>,
    state_routine<&CirropBro::EnterHover>,       state_routine<&CirropBro::TickHover>,
    state_routine<&CirropBro::EnterFlight>,      state_routine<&CirropBro::TickFlight>,
    state_routine<&CirropBro::EnterPullBack>,    state_routine<&CirropBro::TickPullBack>};

struct CirropBro_row : UnitRow {
    // The class's file references (727, 728, 729) and the record that hands
    // them to its objects.
    using module_data = RowModuleData<NoModule, FileNumbers<727, 728, 729>, NoVariants, CirropBroFiles>;
    using cls = CirropBro;
    static constexpr auto probe_model = &CirropBro::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileCirropBro, "CIRROP_BRO", true}};
    static constexpr u32 size = 744;
    using base = EnemyRoot;
    using members =
        Members<&CirropBro::body, &CirropBro::spareBody, &CirropBro::lens, &CirropBro::shadowA, &CirropBro::shadowB>;
    static constexpr char probe_name[] = "CIRROP_BRO";
    using states = States<ByRowNumber<&CirropBro::state>, ActorState, kCirropStates, kCirropStateTable,
                          HostCells<kCirropStateCells>>;
    using own = OwnSlots<MainSlots<CirropBro>, ProbedRender<&CirropBro::Render>>;
};
