// The empty shell of the turtle enemy (TarrakShell, actor 285 "TARRAK_SHELL"):
// a shell a player rides across ground, water and lava, a shell that attacks
// kick away so that it slides and hurts players, or a shell a player grabs and
// carries.
//
// Parameter word: bit 0 `fileSel` (1: the kickable shell that slides; it also
// picks the second of the two shared model files), bit 4 `carryMode` (1: the
// grab shell); both clear: the rideable shell.
//
// The shell runs one of four state rows (ride, carried, idle, slide), each an
// enter and a tick routine, through its state table (TarrakShell::State). A
// ridden shell left idle counts `idleTimer` down, blinks for its last 44 frames
// and is removed at 0.
//
// Start: the factory (the hosting row's, 992 bytes) and InitResources. Stop:
// CleanupResources gives back the model file it took. State: the actor's own
// fields and the state table (host static storage, filled once). Game thread
// only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileTarrakShell = 285;
inline constexpr u32 kTarrakShellFactorySize = 992;

// The rows of the state table.
enum TarrakShellRow : u32 { kShellRide = 0, kShellCarried = 1, kShellIdle = 2, kShellSlide = 3, kShellRows = 4 };

struct TarrakShell : dEnemyBase_c {
    dCcAc_c bodyCyl;
    dBgCh_Actr checker;
    Model model;
    ShadowModel shadow;
    Vec3 homePos;
    P32<const ActorState> stateRow;
    s16 launchYaw;
    P32<Player> rider;
    u8 fileSel;
    u8 carryMode;
    u8 idleTimer;
    u8 fileHeld;  // host bookkeeping: the model file reference was taken
    u32 wakeFx;
    u32 rippleFx;
    u32 splashFx;
    u32 dustFx;
    u32 rideSound;
    u32 rideSoundId;
    dCcAc_c slideCyl;

    // The state table: four rows, filled once from the module's eight source
    // pairs (row 0 from pairs 5 and 1, row 1 from 3 and 0, row 2 from 2 and 4,
    // row 3 from 6 and 7), then proven and seated by port_tarrakshell_state_seat.
    static ActorState State[kShellRows];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Whether Render draws the model this frame: not while held, nor on the
    // odd frames of the last 44 of the idle time.
    bool IsDrawn() const;
    // Slot 18: 6 (spat out again) for the rideable shell, 5 (swallowed) for the
    // others.
    s32 OnDinnetTryEat(Player* eater);

    // The row number of the current row (kShellRows when there is none).
    u32 CurrentRow() const;
    void CheckTouched();
    void UpdateMatrix();
    void UpdateRideEffects();
    // The rider lets go: the link is cleared.
    static void ReleaseRider(dActor_c* shell);

    // The rows' routines.
    s32 EnterRide();
    s32 TickRide();
    s32 EnterCarried();
    s32 TickCarried();
    s32 EnterIdle();
    s32 TickIdle();
    s32 EnterSlide();
    s32 TickSlide();
};
static_assert(sizeof(TarrakShell) <= kTarrakShellFactorySize);

// The module's static initialiser: the eight source pairs into the rows.
void tarrak_shell_state_sinit();
// The start-up check of the rows' eight halves against the cartridge's own
// routines, then the host routines written into them (once per process).
void port_tarrakshell_state_seat();
// The seat of the row's state table: the check, then the table bound to the
// class's rows.
void tarrak_shell_state_table_seat(StateTable<ActorState>& table);
inline constexpr char kTarrakShellStateTable[] = "TarrakShell";

// One of the two shared model file records (by parameter bit 0), from the
// game data's table under tarrak_shell.model_files; null without it.
SharedFilePtr* tarrak_shell_model_file(u8 file_sel);

// The model the actor probe reports.
inline Model* tarrak_shell_probe_model(TarrakShell* s) { return &s->model; }

// A hub table of 31 slots with the generic traps; the builder proves and
// seats the shell's state halves and the enemy death states first.
struct TarrakShell_row : UnitRow {
    using cls = TarrakShell;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileTarrakShell, "TARRAK_SHELL", true}};
    static constexpr u32 size = kTarrakShellFactorySize;
    using base = EnemyRoot;
    using members = Members<&TarrakShell::bodyCyl, &TarrakShell::checker, &TarrakShell::model, &TarrakShell::shadow,
                            &TarrakShell::slideCyl>;
    using states = States<ByRow<&TarrakShell::stateRow>, ActorState, kShellRows, kTarrakShellStateTable,
                          SeatWith<&tarrak_shell_state_table_seat>, Also<&CheckEnemyDeathStates>>;
    static constexpr char probe_name[] = "TARRAK_SHELL";
    using own = OwnSlots<MainSlots<TarrakShell>,
                         ProbedRender<&TarrakShell::Render, &tarrak_shell_probe_model>, Empty<slot::OnPendingDestroy>,
                         Own<slot::OnDinnetTryEat, &TarrakShell::OnDinnetTryEat>>;
};
