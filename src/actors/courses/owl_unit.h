// The fortress course's owl module (ov094): the owl that carries the player,
// `TuwitTheOwl` ("TUWIT_THE_OWL", actor 234), and its hosting row. Calls the
// framework, the enemy base, the Player and the hosting toolkit below it.
//
// The owl hides until a player holding a pole comes near it at the top of its
// tree, then flies out and circles a point 800.0 beside it; it talks once to
// that player when the player may start a talk, and after the talk a player
// touching it is carried (the Player's hang-on state) until the player lets
// go or the owl meets a wall or a ceiling; then it rises and fades out,
// reappears above its circling point and fades in, and circles again.
//
// Start: the row's seat builder first runs the module's once block: the
// check of the owl's five state cells (each cell's enter and tick words must
// be the cartridge's, adjustments 0, else "FATAL: TuwitTheOwl state cell %d:
// ..." and abort; then each pair gets its host entry; a build without the
// cells runs the owl from host rows of the same entries) and the module's
// four file references (the model and the three animations). Stop:
// CleanupResources gives the four files back. State: the module's block in a
// band of the console memory image; the owl's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/units/unit_cells.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileTuwitTheOwl = 234;
inline constexpr u32 kTuwitStateCells = 5;
// The module's files: the model, then the wing flap, the glide and the hover.
inline constexpr u16 kOv094Files[] = {971, 972, 973, 974};
inline constexpr u32 kOv094FileCount = sizeof kOv094Files / sizeof kOv094Files[0];
inline constexpr u16 kOwlModelFile = 971, kOwlFlapFile = 972, kOwlGlideFile = 973, kOwlHoverFile = 974;

// The state cells, in the order of the cartridge's table.
enum TuwitCell : u32 { kOwlHidden = 0, kOwlTalking = 1, kOwlCircling = 2, kOwlCarrying = 3, kOwlReturning = 4 };
// talkStep.
inline constexpr s32 kOwlNotTalked = 0, kOwlTalkRunning = 1, kOwlTalkDone = 2;
inline constexpr u8 kOwlOpaque = 31;

struct TuwitTheOwl : dEnemyBase_c {
    dCcAcPos_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;  // the owl and its wing beats
    ShadowModel shadow;
    P32<const ActorState> state;  // the current row of the state table
    P32<Player> carried;          // the player being carried
    P32<Player> talker;           // the player it waits for and talks to
    s32 talkStep;
    Vec3 circlePoint;
    u8 alpha;  // the model's material alpha, 31 opaque
    u8 filesHeld;  // host bookkeeping: one bit per module file taken
    u8 pad[2];
    s32 phase;  // the bob phase while circling; a one-shot latch in the other cells
    u16 heading;
    u16 pad2;
    s32 animSpeed;  // Fix12
    u32 loopSound;
    // Host bookkeeping: the shadow's matrix (56.0 below the position), which
    // the frame's shadow list keeps until the shadows are drawn.
    Matrix4x3 shadowMatrix;

    // The enemy base's u16 state timer, counted down by Behavior.
    u16& timer() { return deathTimer; }

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The routine of state pair `pair` (2 x cell + 0 enter, + 1 tick).
    s32 StateRoutine(u32 pair);

    // The cell the owl is in (kTuwitStateCells before its first).
    u32 Cell() const;
    // Changes to the cell: the row stored, its enter run (a cell past the
    // five quarantines the owl with the state toolkit's one line).
    void ChangeCell(u32 cell);

    // The offer of the carried state to a player that touched the owl: 1 when
    // the player took it (it hangs on to the owl and rises), 0 when refused.
    static s32 TryCarry(Player* player, TuwitTheOwl* owl);
    // The phase the carried player bobs by: the wing beat's frame (Fix12).
    fx32 FlightPhase() const { return model.anim.frame; }

  private:
    s32 EnterHidden();
    s32 TickHidden();
    s32 EnterTalking();
    s32 TickTalking();
    s32 EnterCircling();
    s32 TickCircling();
    s32 EnterCarrying();
    s32 TickCarrying();
    s32 EnterReturning();
    s32 TickReturning();
    void StartAnim(u16 file, fx32 speed);
    void TurnToward(u16 yaw, u16 pitch);
    void UpdateMatrices();
    void TryGrab();
};

// The seat of the row's state table, once: the cell check, then the table
// bound to the image's seated rows, or to the host's when the build gives no
// cells (the file references are the row's module data).
// TuwitTheOwl_CheckStateCells runs the row's state column.
inline constexpr char kTuwitStateTable[] = "TuwitTheOwl";
void tuwit_state_seat(StateTable<ActorState>& table);
void TuwitTheOwl_CheckStateCells();
extern const UnitCellCheck kTuwitCells;

struct TuwitTheOwl_row : UnitRow {
    using cls = TuwitTheOwl;
    static constexpr UnitId ids[] = {{kProfileTuwitTheOwl, "TUWIT_THE_OWL", true}};
    using base = EnemyRoot;
    using members = Members<&TuwitTheOwl::cylinder, &TuwitTheOwl::checker, &TuwitTheOwl::model, &TuwitTheOwl::shadow>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov094";
    static constexpr char probe_name[] = "TUWIT_THE_OWL";
    static constexpr auto probe_model = &TuwitTheOwl::model;
    using module_data = RowModuleData<NoModule, FileList<kOv094Files>>;
    using states = States<ByRowNumber<&TuwitTheOwl::state>, ActorState, kTuwitStateCells, kTuwitStateTable,
                          SeatWith<&tuwit_state_seat>>;
    using own = OwnSlots<MainSlots<TuwitTheOwl>, ProbedRender<&TuwitTheOwl::Render>>;
};
