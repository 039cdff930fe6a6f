// Platforms that travel along a path of the level (dPathLiftActor_c): they
// wait until a player rides them (or start at once), follow the path point by
// point at a fixed speed while turning to face the next segment, pause and
// turn back at the ends of an open path or loop round a closed one, and either
// fall away at the end or return to their start when left alone. Three small
// markers can show the path ahead. The plain lift on this base is
// daObjPathLift_c (actor 31 "PATH_LIFT").
//
// Parameter word: bits 0-7 the path number; bits 8-9 the ride kind (1 waits
// for a rider, 2 waits and returns to its start after 300 frames without
// one, 0 and 3 move from the start); bits 10-11 = 1 the lift falls at the
// end of an open path; bits 12-13 = 1 the markers are shown.
//
// The path is level data (mods replace it): a point index is bounded by the
// path's count, and a path of fewer than two points keeps the lift where it
// stands.
//
// Start: the factory (the hosting row's, 1204 bytes) and InitResources. Stop:
// CleanupResources takes the mesh out and gives back its three files. State:
// the actor's own fields; the three-row state table (port_pathlift_state_seat
// seats it once). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct SharedFilePtr;

inline constexpr u16 kProfilePathLift = 31, kProfileFallingPathLift = 130;
inline constexpr u32 kPathLiftFactorySize = 1204;
inline constexpr u8 kPathLiftRideFrames = 24, kPathLiftPause = 20, kPathLiftFallFrames = 250;
inline constexpr u16 kPathLiftReturnFrames = 300, kPathLiftBlinkFrames = 90;
inline constexpr fx32 kPathLiftSpeed = 0xA000;

enum PathLiftState : u32 { kLiftWaiting = 0, kLiftMoving = 1, kLiftFalling = 2 };

struct dPathLiftActor_c : dBgActor_c {
    using seat_interface = PathLiftInterface;

    Model markers[3];
    Vec3 savedPosition;
    PathPtr path;
    u8 steppedOn;       // a player stood on it this frame
    u8 startDelay;      // riding frames before the start, the pause at an end, the fall time
    u16 returnTimer;    // frames without a rider before a kind-2 lift returns
    s16 segmentStart[3];  // the rotation at the start of the current segment
    s16 startRotation[3]; // the rotation the lift started with
    s32 pointIndex;     // the point the lift is heading for
    s32 step;           // +1 or -1 along the path
    fx32 baseSpeed;
    u32 state;          // PathLiftState
    u8 wait;            // frames before the fall starts
    u8 wobble;          // frames of the wobble before the fall
    u16 wobbleAngle;
    fx32 wobbleBase;
    s32 markerIndex;    // the point of the first marker
    u8 markersPlaced;   // host bookkeeping: bit n, marker n stands on a point

    u8 RideKind() const { return u8((param >> 8) & 3); }
    bool FallsAtEnd() const { return ((param >> 10) & 3) == 1; }
    bool ShowsMarkers() const { return ((param >> 12) & 3) == 1; }

    // The mesh's ride entry (slot 32): runs each frame a player stands on it.
    s32 OnRide();
    s32 ChangeState(u32 state);
    // Runs the current row's tick (inline: the seats' thunks and every caller
    // reach the row's routine with no call between).
    s32 TickState();
    void InitPath();
    void ResetToStart();
    void UpdateMarkers();
    void RenderMarkers();

    // The rows' routines.
    s32 EnterWaiting();
    s32 TickWaiting();
    s32 EnterMoving();
    s32 TickMoving();
    s32 EnterFalling();
    s32 TickFalling();

};

struct daObjPathLift_c : dPathLiftActor_c {
    ShadowModel shadow;
    fx32 groundHeight;
    u32 soundHandle;
    u8 respawn;
    u8 filesHeld;       // host bookkeeping: bit 0 the markers' file, 1 the model, 2 the collision file
    u16 soundDelay;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Whether the lift is left out of this frame's drawing: the blink of its
    // last 90 frames before it returns (odd frames).
    bool BlinkedOut() const;
};
static_assert(sizeof(daObjPathLift_c) <= kPathLiftFactorySize);

// The lift's files: the markers' model (the game data's record under
// path_lift.marker_file; null without it), and the lift's model and
// collision file, the object module's references to cartridge files 39949
// and 39950 (made on first use, in the console image). The lift's mesh takes
// no attribute table of its own (clps null: the mesh's defaults).
struct PathLiftFiles {
    P32<SharedFilePtr> marker;
    P32<SharedFilePtr> model;
    P32<SharedFilePtr> kcl;
    P32<const ClpsTable> clps;
};
PathLiftFiles path_lift_files();

// The state seat (the base row's state column, once per process): the
// dPathLiftActor_c state table bound to the module's three rows
// (path_lift.state_rows) with each of the six cells proved against the
// cartridge's word (path_lift.state_rom_words, row 0 enter first) and given
// its host routine (FATAL "PathLift state ..." on a mismatch); without both
// tables, to the host's own rows.
void port_pathlift_state_seat(StateTable<ActorStateEx>& table);

Model* model_member(daObjPathLift_c* self);

// The path lifts: the abstract base's 33-slot table (its main slots trap, 32
// is the ride entry), and the plain lift on it; the base's state seat first.
inline constexpr char kPathLiftBase[] = "PathLiftActor_c-base";
inline constexpr char kPathLiftStateTable[] = "dPathLiftActor_c";
// The object module's references to the lift's model and collision file
// (39949, 39950), made on first use.
using PathLiftModuleFiles = RowModuleData<NoModule, FileNumbers<39949, 39950>>;
struct dPathLiftActor_c_row : UnitRow {
    using cls = dPathLiftActor_c;
    using base = BgActorRoot;
    using members = Members<&dPathLiftActor_c::markers>;
    static constexpr int words = 33;
    static constexpr TrapForm trap_form = TrapForm::Parameterised;
    static constexpr char trap_word[] = "path-lift";
    using states = States<ByIndex<&dPathLiftActor_c::state>, ActorStateEx, 3, kPathLiftStateTable,
                          SeatWith<&port_pathlift_state_seat>>;
    using own = OwnSlots<Trapped<slot::InitResources, kPathLiftBase>, Trapped<slot::CleanupResources, kPathLiftBase>,
                         Trapped<slot::Behavior, kPathLiftBase>, Trapped<slot::Render, kPathLiftBase>,
                         Own<slot::PathLiftSlot32, &dPathLiftActor_c::OnRide>>;
};
struct daObjPathLift_c_row : UnitRow {
    using cls = daObjPathLift_c;
    static constexpr UnitId ids[] = {{kProfilePathLift, "PATH_LIFT", true}};
    static constexpr u32 size = kPathLiftFactorySize;
    using base = dPathLiftActor_c_row;
    using module_data = PathLiftModuleFiles;
    using members = Members<&daObjPathLift_c::shadow>;
    static constexpr int words = 33;
    static constexpr TrapForm trap_form = TrapForm::Parameterised;
    static constexpr char trap_word[] = "path-lift";
    static constexpr char probe_name[] = "PATH_LIFT";
    using own = OwnSlots<MainSlots<daObjPathLift_c>, ProbedRender<&daObjPathLift_c::Render>,
                         Own<slot::PathLiftSlot32, &dPathLiftActor_c::OnRide>>;
};

inline s32 dPathLiftActor_c::TickState() { return dPathLiftActor_c_row::states::TickState(this); }
