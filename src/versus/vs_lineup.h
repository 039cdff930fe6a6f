// The versus lineup stage: the upper screen's process (profile 346) that the
// versus entry scene creates under itself. The scene reaches it only through
// the calls below; the record itself belongs to the lineup.
//
// Four runners (one per player slot) stand on a stage model before a rippling
// picture: they walk to their places as players join, wave when the local
// player is ready, jump into the picture at the start of a match (each splash
// ripples it) and strike a winner's or loser's pose in the results. A marker
// hovers over the local player's runner.
//
// Start: the versus entry's seating runs the row's seat builder
// (ProcessUnit<UnknownVsEntry_row>::seat: once the runners' state and watcher
// tables, the surface's member table and the file references; every time its
// table, the overlay's table and the profile record); the scene creates the process with its parameter (0
// lobby, 1 results, 2 rematch). Stop: destroyed with the scene. Hooks no
// register. State: the record lives in the game heap; the file references and
// the pose cache are image bands; the seated tables are host statics. Game
// thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "hosting/units/process_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/fx_math.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/particle/particle_manager.h"

inline constexpr u16 kProfileUnknownVsEntry = 346;
inline constexpr int kVsLineupRunners = 4;

// The lineup's parameters.
inline constexpr u32 kVsLineupLobby = 0, kVsLineupResults = 1, kVsLineupRematch = 2;

// Runner states (rows of the runner state table).
enum VsRunnerState : u32 {
    kRunnerIdle = 0,
    kRunnerWalk = 1,
    kRunnerJumpWait = 2,
    kRunnerTurnToJump = 3,
    kRunnerInPlace = 4,
    kRunnerRun = 5,
    kRunnerGone = 6,
    kRunnerPoseChooser = 7,
    kRunnerWinnerPose = 8,
    kRunnerLoserPose = 9,
    kRunnerStates = 10,
};
// Animation watchers (rows of the watcher table).
enum VsRunnerWatcher : u32 {
    kWatchNone = 0,
    kWatchFootsteps = 1,
    kWatchWaveNext = 2,
    kWatchLandNext = 3,
    kWatchWalkToRun = 4,
    kWatchRunToWalk = 5,
    kRunnerWatchers = 6,
};

struct VsRunner {
    BlendModelAnim body;
    TextureSequence texAnim;
    ModelAnim attached;  // the second model, drawn on the body's transform
    ShadowModel shadow;
    u32 state;
    u32 watcher;
    Vec3 position;  // 20.12, eight times the world's units
    Vec3 target;    // x used
    fx32 startZ;
    Vec3 jumpPoint;
    s32 speed;
    s32 topSpeed;
    s32 verticalSpeed;
    u32 colour;
    u32 particle;
    u16 heading;
    u8 slot;
    u8 jumped;    // in the air while running; the winner pose's first pass
    u8 splash;    // set for the frame of the splash
    u8 waitTimer;
    u8 splashed;  // the runner has splashed into the picture
    u8 pad;
};

// One grid point of the ripple surface.
struct VsSurfacePoint {
    fx32 x, y, z;
    fx32 distance;  // to the ripple centre, in the surface plane
    u32 normal;     // packed 10:10:10
    u32 texcoord;   // (t << 16) | s
};
static_assert(sizeof(VsSurfacePoint) == 24);

inline constexpr u32 kSurfaceColumns = 20, kSurfaceRows = 20, kSurfacePoints = 400;
inline constexpr fx32 kSurfaceSide = 2048000;

struct VsSurface {
    Vec3 position;
    u16 angles[2];  // 0 and the surface's angle
    u16 angle3;
    u16 pad;
    Matrix4x3 matrix;
    Matrix4x3 inverse;
    P32<VsSurfacePoint> points;  // 9600 bytes
    u32 texImageParam;
    u32 paletteBase;
    u32 textureWord;
    fx32 centreX, centreY;
    u16 phase;
    u16 counter;  // 100 at a splash, down to 0
    u16 pointCount;
    u8 columns, rows;
    P32<StateMemberFn> methods;  // layout, step, draw
};

struct UnknownVsEntry : dBase_c {
    dPa_c::level_c particles;
    Model stage;
    Matrix4x3 stageTransform;
    ModelAnim marker;
    Matrix4x3 markerTransform;
    VsRunner runners[kVsLineupRunners];
    VsSurface surface;
    Vec3 eye;
    Vec3 target;
    u8 markerShown;
    u8 phase;  // 0 lineup, 1 start signalled, 2 running
    u8 followed;
    u8 shownCount;  // at least 1
    u8 frozen;
    u8 pad[3];
};

// ---- The scene's calls ----

// Runners walk to the places of the joined players.
void VsLineupFollowPlayers(UnknownVsEntry* lineup);
// 1 once the local player's runner stands ready (waves) for `player`, else 0.
int VsLineupLocalReady(UnknownVsEntry* lineup, int player);
// The local runner goes back to its idle.
void VsLineupLocalBackToIdle(UnknownVsEntry* lineup);
// The runners jump into the picture: the start of a match.
void VsLineupStartJumpIn(UnknownVsEntry* lineup);
// The scene's write of the lineup's frozen flag (a lost link freezes it).
void vs_lineup_set_frozen(UnknownVsEntry* lineup, bool frozen);

// ---- The class (src/versus/vs_lineup.cpp) ----

fBase_c* UnknownVsEntry_Factory();
s32 UnknownVsEntry_InitResources(UnknownVsEntry* lineup);
s32 UnknownVsEntry_CleanupResources(UnknownVsEntry* lineup);
s32 UnknownVsEntry_Behavior(UnknownVsEntry* lineup);
s32 UnknownVsEntry_Render(UnknownVsEntry* lineup);
void UnknownVsEntry_Destroy(UnknownVsEntry* lineup);
// The camera from the record's eye and target.
void VsLineupCamera(UnknownVsEntry* lineup);
// Start x of slot k for the current player count.
fx32 VsLineupStartX(int slot);
// The jump-in target x of slot k.
fx32 VsLineupJumpX(int slot);

// The row's seat parts (src/versus/vs_lineup_data.cpp): once, the model
// tables the runners' bodies need, the file references and the runner state,
// watcher and surface member rows (the overlay's once proved, else host rows);
// after every seating, the overlay's table (a slot with a host method takes it
// when it holds the cartridge's word or the host method already; anything
// else is reported and left standing) and the factory under profile 346 when
// its record says so.
void vs_lineup_seat_once();
void vs_lineup_overlay_seat();
// The address of the table the factory installs: the overlay's own table once
// it is seated, else the host's table.
u32 vs_lineup_table_address();
// Whether the factory is registered under profile 346 (in the profile table).
bool vs_lineup_registered();

// Row 346 (the versus entry registers it itself): slots 0, 3, 6 and 9 the
// lineup's own, 12 empty, 16 and 17 its destruction under the census, 13-15
// no host word (they keep the cartridge's), the rest dBase_c's.
struct UnknownVsEntry_row : ProcessRow<UnknownVsEntry_row> {
    using cls = UnknownVsEntry;
    static constexpr auto factory = &UnknownVsEntry_Factory;
    using once = Calls<&vs_lineup_seat_once>;
    static constexpr auto census_target = &UnknownVsEntry_Destroy;
    using own = OwnSlots<Own<slot::InitResources, &UnknownVsEntry_InitResources>,
                         Own<slot::CleanupResources, &UnknownVsEntry_CleanupResources>,
                         Own<slot::Behavior, &UnknownVsEntry_Behavior>, Own<slot::Render, &UnknownVsEntry_Render>,
                         Empty<slot::OnPendingDestroy>, Unseated<slot::Virtual34>, Unseated<slot::Virtual38>,
                         Unseated<slot::OnHeapCreated>>;
    using after = Calls<&vs_lineup_overlay_seat>;
};

// ---- The runners (src/versus/vs_lineup_runner.cpp) ----

// 0 when the runner's shadow cannot be set up.
s32 VsRunnerSetup(UnknownVsEntry* lineup, VsRunner* runner, int slot, u32 parameter, fx32 start_x);
void VsRunnerStep(VsRunner* runner);
void VsRunnerDraw(VsRunner* runner);
void VsRunnerDestroy(VsRunner* runner);
void VsRunnerWalkTo(VsRunner* runner, fx32 x);
void VsRunnerIdle(VsRunner* runner);
void VsRunnerWave(VsRunner* runner);
void VsRunnerJumpIn(VsRunner* runner, fx32 x);
void VsRunnerRun(VsRunner* runner);
// The runner state and watcher bodies, by row (the tables' host entries).
s32 VsRunnerStateEntry(VsRunner* runner, u32 state);
s32 VsRunnerWatcherEntry(VsRunner* runner, u32 watcher);
StateEntry* vs_runner_state_entry(u32 state);    // null for a row with no function
StateEntry* vs_runner_watcher_entry(u32 watcher);
// An entry's word in a console table (0 for none).
inline u32 vs_state_entry_word(StateEntry* e) { return e ? p32_narrow(reinterpret_cast<const void*>(e)) : 0; }
// The pose cache of the results: two bits per use, refilled from a random
// pose byte when empty. Emptied by InitResources.
void vs_pose_cache_clear();
u32 vs_pose_cache_take();

// ---- The ripple surface (src/versus/vs_ripple_surface.cpp) ----

// 0 when the point block cannot be had.
s32 VsSurfaceInit(VsSurface* surface, const Vec3* position, u16 angle);
void VsSurfaceFree(VsSurface* surface);
// The member functions of the surface's table.
void VsSurfaceLayout(VsSurface* surface);
void VsSurfaceStep(VsSurface* surface);
void VsSurfaceDraw(VsSurface* surface);
StateEntry* vs_surface_method_entry(u32 index);  // 0 layout, 1 step, 2 draw
// The surface's three operations as the entry's seat rows name them, by index.
inline constexpr const char* kVsSurfaceOps[3] = {"surface.layout", "surface.step", "surface.draw"};
// Runs member function `index` (0-2) of the surface's table.
void vs_surface_call(VsSurface* surface, u32 index);
void VsSurfaceRippleAt(VsSurface* surface, const Vec3* point);
// The wave height at distance d with amplitude counter c and phase.
fx32 vs_surface_wave_height(fx32 d, u32 c, u16 phase);
