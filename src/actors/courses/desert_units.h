// The desert course's modules and their hosting rows: the boss module ov066
// (the palm boss `Palmaro`, "PALMARO" 176, and the factory of the jet stream
// `JetStream`, "JET_STREAM" 245), the rolling cube's module ov092 (`Zorbox`,
// "ZOR_BOX" 309) and the cactus and whirlwind module ov096 (`daKakut_c`,
// "PRICKTON" 240 and "PRICKTON_SEGMENT" 241; `Tornado`, "TORNADO" 308).
// Calls the framework, the enemy base, the files and the hosting toolkit
// below it.
//
// The whirlwind's bodies are its own (tornado.cpp); the other classes'
// bodies and state routines belong to their own build; until it lands, the
// rows are marked unbuilt and idle (nothing is made to stand or
// move, and nothing is drawn).
//
// Start: ov066's static initialiser (its file references) runs as the
// module's set-up in the actor overlays' mount; the rows' seat builders run
// each module's once block in the registration pass: ov066 the check of the
// boss's 19 state cells; ov092 the module's layout check and relink, the
// shared actor base tables, the check of the cube's nine state records with
// the guard of the two tail cells, and the static initialiser (two file
// references and the copy of the records into the state table); ov096 the
// layout check and relink, the check of the cactus's twelve records, and the
// two static initialisers (the cactus's state rows and files, the
// whirlwind's files). Stop: the file references go back at exit through the
// game's destructor chain. State: the once flags and the references live in
// the console memory image (the boss check's flag in a band, the modules'
// with their module data); the traps' reason text is a host latch. Game
// thread only.
#pragma once

#include "hosting/seats/traps.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/units/unit_cells.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/animation.h"
#include "src/models/model.h"

struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfilePalmaro = 176;
inline constexpr u16 kProfileJetStream = 245;
inline constexpr u16 kProfileZorbox = 309;
inline constexpr u16 kProfilePrickton = 240;
inline constexpr u16 kProfilePricktonSegment = 241;
inline constexpr u16 kProfileTornado = 308;

inline constexpr u32 kPalmaroStateCells = 19;       // each an enter and a tick pair
inline constexpr u32 kZorboxStateRecords = 9;
inline constexpr u32 kZorboxStateCells = 11;        // the nine, then two the cartridge never writes
inline constexpr u32 kPricktonStateRecords = 12;
inline constexpr u32 kPricktonStateRows = 6;

// The modules' file numbers in their static initialisers' order. ov066: the
// boss body's model and mesh, then each hand's model, its two meshes, its
// closed and open eye textures and its five animations (rise, flip, eye
// open, hurt, defeat), the first hand's then the second's.
inline constexpr u16 kOv066Files[] = {825, 818, 831, 828, 837, 820, 830, 839, 833, 836, 822,
                                      824, 826, 827, 835, 819, 829, 838, 832, 834, 821, 823};
inline constexpr u32 kOv066FileCount = sizeof kOv066Files / sizeof kOv066Files[0];
// ov092: the cube's model and its collision mesh.
inline constexpr u16 kOv092Files[] = {969, 970};
inline constexpr u32 kOv092FileCount = sizeof kOv092Files / sizeof kOv092Files[0];
// ov096: the cactus's two, then the whirlwind's two.
inline constexpr u16 kOv096Files[] = {1051, 1050, 1053, 1052};
inline constexpr u32 kOv096FileCount = sizeof kOv096Files / sizeof kOv096Files[0];

// ---- The classes ----

struct Palmaro : dEnemyBase_c {
    ModelAnim model;  // the palm's trunk and crown
};

struct JetStream : dActor_c {};

struct Zorbox : dActor_c {
    Model model;  // the cube
};

struct daKakut_c : dActor_c {
    ModelAnim model;  // the cactus's head or segment
};

// The whirlwind: invisible and harmless until a player comes within 1500.0
// of it; then it grows for 60 frames, chases a player around its home (the
// spawn parameter's bits 0..7 the range in units of 100.0, 255 for 1500.0),
// catches a player who touches it (the player's own whirl state lifts the
// player), and after a catch, 900 frames of chase or a lost player it turns
// home, shrinks away and waits until the player is beyond 2500.0 of its home
// or 360 frames have passed.
inline constexpr u16 kTornadoModelFile = 1053, kTornadoAnimFile = 1052;
enum TornadoState : s32 { kTornadoDormant = 0, kTornadoChasing = 1, kTornadoFading = 2 };

struct Tornado : dActor_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;  // the whirlwind's funnel
    TextureTransformer texture;
    P32<Player> caughtPlayer;
    Vec3 homePos;
    s32 range;         // how far from its home a player is chased
    u16 stateFrames;   // frames in the current state, 0 on a change
    u16 dormantCount;  // cleared while dormant
    u16 chaseFrames;   // frames of chase since the last dormant reset
    u16 yawToHome;
    u16 yawToPlayer;
    u16 sizePhase;     // the size pulse's phase
    s32 state;
    u8 armed;          // dormant: growth runs; chasing: the catch happened
    u8 filesHeld;      // host bookkeeping: bit 0 the model, bit 1 the animation
    u8 pad[2];
    u32 emitters[2];   // effects 287 and 288
    u32 loopSound;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The funnel's scale and the cylinder's size at size factor t (Fix12, 0
    // to 1.0) and the pulse's step; every frame while it shows.
    void SetSize(fx32 t);
    // The height above its base the player it lifts rises to.
    fx32 WhirlHeight() const { return cylinder.height; }

  private:
    void Dormant();
    void Chasing();
    void Fading();
    void TryCatch();
};
// The chase range of a spawn parameter.
fx32 tornado_range(u32 param);
// The Player's whirl state entered from a tornado: 0 for a player of another
// console, one already whirled or one in the spin a whirl ends in; else the tornado
// becomes the player's acting actor and the player enters the state (1).
s32 Player_EnterTornado(Player* player, dActor_c* tornado);
bool Player_IsInTornado(const Player* player);

// ---- The modules ----

// The overlay's set-up at its mount: the desert boss module's static
// initialiser, the 22 file references (kOv066Files), each released at exit;
// once.
struct Ov066_module : ModuleWithData<66, RowModuleData<NoModule, FileList<kOv066Files>>> {};
// The check of the boss's 19 cells (palmaro.states against
// palmaro.state_words): "FATAL: Palmaro state cell %d: the sinit left ..."
// and abort on a cell that is not the cartridge's; else each pair gets its
// host entry. Once (its own latch); run by the boss's seat builder.
void Palmaro_CheckStateCells();
extern const UnitCellCheck kPalmaroCells;

// ov092's once block, the module of the cube's row's module data (run first
// by its seat builder, before the two file references): the module's layout
// check and relink, the shared actor base tables, then the cube's state seat:
// the records' seat ("FATAL: ov092 state seat %s: ..."), the tail guard
// ("FATAL: ov092 tail cell [%u] ..." on a tail cell that holds a word; then
// each tail cell gets its trap), and the static initialiser (the records
// copied into the state table in state order: state s takes the record whose
// label names state s).
void ov092_state_seat();
using Ov092Module = Module<92, true, &seat_shared_actor_base_tables, &ov092_state_seat>;
using Ov092Data = RowModuleData<Ov092Module, FileList<kOv092Files>>;
extern const UnitCellCheck kZorboxRecords;
// The guard of the two tail cells over the table `cells` (eleven pairs).
void ov092_tail_guard(StateMemberFn* cells);
// The trap of tail cell 9 or 10: "UNHOSTED: data_ov092_02132568[%u] is past
// the nine cells ..." then abort.
[[noreturn]] void ov092_tail_cell_trap(u32 cell);

// ov096's once block, the module of the module data both of its rows name
// (run first by either seat builder, before the cactus's two file references
// and the whirlwind's two): the layout check and relink, then the cactus's
// state seat: the seat of its twelve records ("FATAL: ov096 state seat %s:
// ..."), then its static initialiser (its six rows from the records in state
// order, each row's enter and tick the records whose labels name them).
void ov096_state_seat();
using Ov096Module = Module<96, true, &ov096_state_seat>;
inline constexpr auto ov096_unit_init = &Ov096Module::set_up;
using Ov096Data = RowModuleData<Ov096Module, FileList<kOv096Files>>;
extern const UnitCellCheck kPricktonRecords;

// The traps of ov066's slots 13 and 14: "UNHOSTED: vtable slot 13
// fBase_c::Virtual34(u32,u32) is not hosted (actor id %u %s, phase %d, spawn
// step %d)", then the actor to the quarantine with "unhosted vtable slot 13
// fBase_c::Virtual34(u32,u32) on id %u %s".
[[noreturn]] void ov066_unhosted_slot(void* object, int slot);
template <class S> inline constexpr typename S::entry_type* ov066_trap =
    &trap_detail::Trap<S, &ov066_unhosted_slot>::run;

// The cactus's drawing: nothing while the actor's flag 0x40000 is set; else
// the probe with "PRICKTON", then its Render.
s32 ov096_render_daKakut_c(daKakut_c* self);

// ---- The rows ----

struct Palmaro_row : UnitRow {
    using cls = Palmaro;
    static constexpr UnitId ids[] = {{kProfilePalmaro, "PALMARO", true}};
    using base = EnemyRoot;
    using members = Members<&Palmaro::model>;
    static constexpr char probe_name[] = "PALMARO";
    static constexpr auto probe_model = &Palmaro::model;
    using states = StateSeat<&Palmaro_CheckStateCells>;
    static constexpr Unbuilt unbuilt{"Palmaro", "[desert] the palm boss is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>,
                         OwnWord<slot::Virtual34, ov066_trap<slot::Virtual34>>,
                         OwnWord<slot::Virtual38, ov066_trap<slot::Virtual38>>,
                         Returns<slot::OnAimedAtWithEgg, fx32(0x28000)>>;
};

// The jet stream's factory is the boss module's; its table, with the generic
// traps, is seated by its own row.
struct JetStream_row : UnitRow {
    using cls = JetStream;
    static constexpr UnitId ids[] = {{kProfileJetStream, "JET_STREAM", true}};
    using base = ActorRoot;
    static constexpr Unbuilt unbuilt{"JetStream", "[desert] the jet stream is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<Returns<slot::OnPendingDestroy, false>>;
};

struct Zorbox_row : UnitRow {
    using cls = Zorbox;
    static constexpr UnitId ids[] = {{kProfileZorbox, "ZOR_BOX", true}};
    using base = ActorRoot;
    using members = Members<&Zorbox::model>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov092";
    static constexpr char probe_name[] = "ZOR_BOX";
    static constexpr auto probe_model = &Zorbox::model;
    using module_data = Ov092Data;
    static constexpr Unbuilt unbuilt{"Zorbox", "[desert] the rolling cube is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>>;
};

struct daKakut_c_row : UnitRow {
    using cls = daKakut_c;
    static constexpr UnitId ids[] = {{kProfilePrickton, "PRICKTON", true},
                                     {kProfilePricktonSegment, "PRICKTON_SEGMENT", true}};
    using base = ActorRoot;
    using members = Members<&daKakut_c::model>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov096";
    using module_data = Ov096Data;
    static constexpr Unbuilt unbuilt{"daKakut_c", "[desert] the stacked cactus is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<Own<slot::Render, &ov096_render_daKakut_c>, Idle<slot::OnPendingDestroy, true>,
                         Idle<slot::OnTurnIntoEgg>>;
};

struct Tornado_row : UnitRow {
    using cls = Tornado;
    static constexpr UnitId ids[] = {{kProfileTornado, "TORNADO", true}};
    using base = ActorRoot;
    using members = Members<&Tornado::cylinder, &Tornado::checker, &Tornado::model, &Tornado::texture>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov096";
    static constexpr char probe_name[] = "TORNADO";
    static constexpr auto probe_model = &Tornado::model;
    using module_data = Ov096Data;
    using own = OwnSlots<MainSlots<Tornado>, ProbedRender<&Tornado::Render>>;
};
