// The second hosting unit of the course-1 object set (ov015 unit B): the two
// fang blooms `FireFangbloomBig` ("FIRE_FANG_BLOOM" 253, "FIRE_FANG_BLOOM_BIG"
// 251, "FIRE_FANG_BLOOM_SMALL" 252) and `daHjx_c` ("FANG_BLOOM" 250), the
// looping platform `RotatingUpDownPlatformUtm` ("ROTATING_UP_DOWN_PLATFORM"
// 29, "ROTATING_UP_DOWN_PLATFORM_SCV" 30), the sliding platform
// `SlidingPlatform` (seven profiles, "SLIDING_PLATFORM_FRT" 55 first) and
// Crunda `daGqsBase_c` ("CRUNDA" 161). Calls the framework, the enemy base,
// the solid-actor base and the hosting toolkit below it.
//
// Every seat has 32 slots. The unit's base bodies are the object module's
// with, in addition, slot 16 a census that then traps and slot 17 a trap;
// each class writes its own 16 and 17 over them (the sliding platform the
// shared dBgActor_c census and deleting destructor). The collision-mesh
// classes keep the dBgActor_c body in 31 and fill the shared 32-slot base
// seats first; the two plants, which are no collision-mesh actors, leave 31
// empty (it is never dispatched). The two platforms are built
// (looping_platform.cpp, sliding_platform.cpp, their module data declared
// in their rows); the other classes are rows marked unbuilt, whose slots and
// state routines idle until they are built.
//
// Start: the fang bloom's seat builder proves its nine state rows twice over
// (where its static data places them, and in its state table) and seats them;
// the start-up state pass runs the module's set-up (Ov015b_module), the
// knock-down plank's 14 cells and the platforms' file references, which the
// platforms' seat builders make too. Stop: the references are released
// through the game's destructor chain at exit. State: one flag per check; the
// references and their flag in a band of the console memory image. Game
// thread only.
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/animation.h"
#include "src/models/model.h"

struct fBase_c;

inline constexpr u16 kProfileFireFangBloom = 253;
inline constexpr u16 kProfileFireFangBloomBig = 251;
inline constexpr u16 kProfileFireFangBloomSmall = 252;
inline constexpr u16 kProfileFangBloom = 250;
inline constexpr u16 kProfileRotatingUpDownPlatform = 29;
inline constexpr u16 kProfileRotatingUpDownPlatformScv = 30;
inline constexpr u16 kProfileSlidingPlatformFrt = 55;
inline constexpr u16 kProfileCrunda = 161;

inline constexpr u32 kFangBloomStates = 9;
inline constexpr u32 kLoopingPlatformSoundCopy = 0xFFFF;  // the spawn parameter of the sound copy
inline constexpr u32 kLoopingPlatformPoints = 10;
inline constexpr u32 kLoopingPlatformVariants = 3;
inline constexpr u32 kSlidingPlatformVariants = 7;
inline constexpr u8 kSlidingPlatformPause = 15;
inline constexpr u32 kKnockDownPlankCells = 14;

struct FireFangbloomBig : dEnemyBase_c {
    ModelAnim model;
    dCcAc_c body;
    dCcAcPos_c head;
};

struct daHjx_c : dEnemyBase_c {
    ModelAnim model;
    Model crown;
    dBgCh_Actr checker;
    dCcAc_c body;
    dCcAc_c crownCylinder;
    dCcAcPos_c bite;

    // Proves each of the nine state rows where the class's static data places
    // it ("static") and in its state table ("table") against the cartridge's
    // word and seats its adapter; a cell that already holds the adapter is
    // left as it is. "FATAL: Fangbloom state ..." and abort on a cell that
    // holds anything else. Once (its flag).
    static void CheckStates();
};

// The looping platform: a paddle on a wheel that runs a closed loop of ten
// points around its spawn position and tips over by half a turn on each lap;
// or (spawn parameter 0xFFFF) the invisible copy that plays the machinery's
// sound and brings its two platforms back after they burst.
struct RotatingUpDownPlatformUtm : dBgActor_c {
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    u32 soundHandle;
    fx32 floorHeight;
    s16 spawnAngles[3];
    u8 pad0[2];
    Vec3 home;
    u8 step;
    u8 variant;
    u8 pad1[2];
    P32<RotatingUpDownPlatformUtm> partner1;
    P32<RotatingUpDownPlatformUtm> partner2;
    u8 hidden;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the collision file
    s16 baseTilt;
    s16 tiltStep;

    bool IsSoundCopy() const { return param == kLoopingPlatformSoundCopy; }

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // The giant player's hit (id 29 only): the chain bonus, the knock-away.
    s32 OnHitByMegaChar(Player* giant);
    // The end of the knock-away flight: the platform bursts and hides.
    s32 Burst();
    // The sound copy's respawn of a burst platform at its start point.
    void Respawn();
};

// A plain dBgActor_c with a seat of its own: slides back and forth along one
// heading, pausing 15 frames at each end (the base's byte timer).
struct SlidingPlatform : dBgActor_c {
    u16 runCounter;
    u8 variant;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the collision file
    Vec3 spawnPosition;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};

struct daGqsBase_c : dBgActor_c {
    TextureSequence sequence;
    ShadowModel shadow;

    // The factory: daGqsBase_c::New's object, its seat stored once more.
    static fBase_c* Create();
    // The game heap's block, the dBgActor_c base, then the cartridge's own
    // daGqsBase_c table word in word 0 while the texture sequence and the
    // shadow are built, and last the seat. Null when the heap has no block.
    static daGqsBase_c* New();
};

// The fortress platform whose state cells the start-up pass proves here
// (its class is the fortress platforms' own).
struct KnockDownPlank {
    // Proves its 14 cells against the cartridge's words and seats them: once
    // (its flag), "FATAL: KnockDownPlank state ..." and abort on a cell that
    // differs.
    static void CheckStates();
};
// The plank's class is not built yet: its cells run the idle state routine.
struct KnockDownPlank_row : UnitRow {
    static constexpr Unbuilt unbuilt{"KnockDownPlank"};
};

// ---- The unit ----

// A platform variant's file record: its model and collision file references
// and its collision attribute table. Null for a variant past the table, or
// when the build's tables gave the module no file ids.
const BgActorFiles* looping_platform_files(u32 variant);
const BgActorFiles* sliding_platform_files(u32 variant);
// The checks over given cells and the cartridge's words: the fang bloom's
// two mounts (static and table, nine each), the plank's plain form.
void fang_bloom_check_cells(StateMemberFn* statics, StateMemberFn* table, const u32* words);
void knock_down_plank_check_cells(StateMemberFn* cells, const u32* words);
// The looping platform's slot 9: the actor probe, then the model drawn when
// the platform is not hidden and is no sound copy (parameter 0xFFFF).
s32 ov015b_render_RotatingUpDownPlatformUtm(void* self);
// The model of a solid actor (its dBgActor_c model), as the probe reports it.
inline Model* solid_actor_model(dBgActor_c* actor) { return reinterpret_cast<Model*>(actor->model); }

// ---- The rows ----

// Slots 16 and 17 of a unit-B class: the census over the unit's complete
// destructor, and the deleting destructor.
struct UnitDestructors {
    template <class Row, class T> static void put(T& t) {
        t.template put<slot::CompleteDestructor>(census_wrapper<&HostingUnit<Row>::destruct>);
        t.template put<slot::DeletingDestructor>(deleting_destructor<&HostingUnit<Row>::destruct>);
    }
};
// The same over the shared dBgActor_c destruction.
struct SolidDestructors {
    template <class Row, class T> static void put(T& t) {
        t.template put<slot::CompleteDestructor>(census_wrapper<&dbgactor_destroy>);
        t.template put<slot::DeletingDestructor>(deleting_destructor<&dbgactor_destroy>);
    }
};
// Slot 31 left empty.
struct NoSlot31 {
    template <class Row, class T> static void put(T& t) { t.template put<slot::BgActorSlot31>(nullptr); }
};

// The unit's family: 32 slots, the base bodies with the census that traps in
// 16 and the trap in 17, each class writing its own over them.
struct Ov015bRow : UnitRow {
    static constexpr int words = 32;
    static constexpr bool destructor_hosted = false;
};
struct Ov015bSolidRow : Ov015bRow {
    using base = BgActorRoot;
    using prelude = Calls<&seat_shared_actor_base_tables>;
};

inline constexpr char kFireFangBloomProbe[] = "FIRE_FANG_BLOOM";
inline constexpr char kFangBloomProbe[] = "FANG_BLOOM";
inline constexpr char kRotatingUpDownPlatformProbe[] = "ROTATING_UP_DOWN_PLATFORM";
inline constexpr char kSlidingPlatformProbe[] = "SLIDING_PLATFORM_FRT";
inline constexpr char kCrundaProbe[] = "CRUNDA";
// The platforms' module data: two files a variant (a model and a collision
// file, from the file ids the build's tables give) and each variant's
// collision attribute table.
inline constexpr char kLoopingPlatformUnit[] = "looping platform";
inline constexpr char kLoopingPlatformFileIds[] = "looping_platform.file_ids";
inline constexpr char kLoopingPlatformAttributes[] = "looping_platform.attributes.";
inline constexpr char kSlidingPlatformUnit[] = "sliding platform";
inline constexpr char kSlidingPlatformFileIds[] = "sliding_platform.file_ids";
inline constexpr char kSlidingPlatformAttributes[] = "sliding_platform.attributes.";

struct FireFangbloomBig_row : Ov015bRow {
    using cls = FireFangbloomBig;
    static constexpr UnitId ids[] = {{kProfileFireFangBloom, "FIRE_FANG_BLOOM", true},
                                     {kProfileFireFangBloomBig, "FIRE_FANG_BLOOM_BIG", false},
                                     {kProfileFireFangBloomSmall, "FIRE_FANG_BLOOM_SMALL", false}};
    using base = EnemyRoot;
    using members = Members<&FireFangbloomBig::model, &FireFangbloomBig::body, &FireFangbloomBig::head>;
    static constexpr const char* probe_name = kFireFangBloomProbe;
    static constexpr auto probe_model = &FireFangbloomBig::model;
    using states = EnemyDeathStates;
    static constexpr Unbuilt unbuilt{"FireFangbloomBig"};
    using own = OwnSlots<ProbedIdle<>, UnitDestructors, Idle<slot::OnDinnetTryEat>, Idle<slot::OnTurnIntoEgg>,
                         Idle<slot::OnAimedAtWithEgg>, NoSlot31>;
};

struct daHjx_c_row : Ov015bRow {
    using cls = daHjx_c;
    static constexpr UnitId ids[] = {{kProfileFangBloom, "FANG_BLOOM", true}};
    using base = EnemyRoot;
    using members = Members<&daHjx_c::model, &daHjx_c::crown, &daHjx_c::checker, &daHjx_c::body,
                            &daHjx_c::crownCylinder, &daHjx_c::bite>;
    static constexpr const char* probe_name = kFangBloomProbe;
    static constexpr auto probe_model = &daHjx_c::model;
    using states = StateSeats<StateSeat<&daHjx_c::CheckStates>, EnemyDeathStates>;
    static constexpr Unbuilt unbuilt{"daHjx_c"};
    using own = OwnSlots<ProbedIdle<>, UnitDestructors, Returns<slot::OnAimedAtWithEgg, fx32(286720)>, NoSlot31>;
};

struct RotatingUpDownPlatformUtm_row : Ov015bSolidRow {
    using cls = RotatingUpDownPlatformUtm;
    static constexpr UnitId ids[] = {{kProfileRotatingUpDownPlatform, "ROTATING_UP_DOWN_PLATFORM", true},
                                     {kProfileRotatingUpDownPlatformScv, "ROTATING_UP_DOWN_PLATFORM_SCV", false}};
    static constexpr u32 size = 936;
    using members = Members<&RotatingUpDownPlatformUtm::shadow>;
    static constexpr const char* probe_name = kRotatingUpDownPlatformProbe;
    using module_data = RowModuleData<NoModule,
                                   FileIdsAt<kLoopingPlatformFileIds, 2 * kLoopingPlatformVariants, kLoopingPlatformUnit>,
                                   VariantKeys<kLoopingPlatformAttributes, kLoopingPlatformVariants>, BgActorFiles>;
    using own = OwnSlots<MainSlots<RotatingUpDownPlatformUtm>,
                         OwnWord<slot::Render, &ov015b_render_RotatingUpDownPlatformUtm>, UnitDestructors,
                         OwnThenZero<slot::OnHitByMegaChar, &RotatingUpDownPlatformUtm::OnHitByMegaChar>,
                         OwnThenZero<slot::BgActorSlot31, &RotatingUpDownPlatformUtm::Burst>>;
};

struct SlidingPlatform_row : Ov015bSolidRow {
    using cls = SlidingPlatform;
    static constexpr UnitId ids[] = {{kProfileSlidingPlatformFrt, "SLIDING_PLATFORM_FRT", true},
                                     {138, "SLIDING_PLATFORM_VD1", false},
                                     {154, "SLIDING_PLATFORM_VD3_WIDE", false},
                                     {155, "SLIDING_PLATFORM_VD3_LONG", false},
                                     {147, "SLIDING_PLATFORM_VD2_SQUARE", false},
                                     {146, "SLIDING_PLATFORM_VD2_RECTANGLE", false},
                                     {124, "SLIDING_PLATFORM_ARC", false}};
    static constexpr u32 size = 816;
    static constexpr auto census_target = &dbgactor_destroy;
    static constexpr const char* probe_name = kSlidingPlatformProbe;
    using module_data = RowModuleData<NoModule,
                                   FileIdsAt<kSlidingPlatformFileIds, 2 * kSlidingPlatformVariants, kSlidingPlatformUnit>,
                                   VariantKeys<kSlidingPlatformAttributes, kSlidingPlatformVariants>, BgActorFiles>;
    using own = OwnSlots<MainSlots<SlidingPlatform>, ProbedRender<&SlidingPlatform::Render, &solid_actor_model>,
                         SolidDestructors>;
};

// The module's set-up in the start-up state pass: the knock-down plank's
// check and the platforms' file references (which their seat builders make
// too).
struct Ov015b_module : ModuleSetUp<15, &KnockDownPlank::CheckStates, &unit_module_set_up<RotatingUpDownPlatformUtm_row>,
                                   &unit_module_set_up<SlidingPlatform_row>> {};

struct daGqsBase_c_row : Ov015bSolidRow {
    using cls = daGqsBase_c;
    static constexpr UnitId ids[] = {{kProfileCrunda, "CRUNDA", true}};
    static constexpr u32 size = 932;
    using members = Members<&daGqsBase_c::sequence, &daGqsBase_c::shadow>;
    static constexpr const char* probe_name = kCrundaProbe;
    static constexpr auto factory = &daGqsBase_c::Create;
    static constexpr Unbuilt unbuilt{"daGqsBase_c"};
    using own = OwnSlots<ProbedIdle<&solid_actor_model>, UnitDestructors, Idle<slot::OnHitByMegaChar>,
                         Returns<slot::OnAimedAtWithEgg, fx32(843776)>>;
};
