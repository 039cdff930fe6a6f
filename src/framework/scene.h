// The scene base: dScene_c, the top-level process every scene derives from,
// with its shared slot bodies; the scene request (which scene comes next) and
// the fades around a change; the soft reset back to the title; and the pending
// level hand-over that tells the next Stage which level and entrance to boot.
//
// Start: a scene becomes current in its BeforeInitResources. Stop: the scene
// is marked once the screen is faded and leaves through the tree pass; the
// scene latch clears when it is freed. State: the scene state (current scene,
// request, latch, reset-fade pointer) and the pending level state are host
// statics; the exit table and the character-wipe table are the image's data.
// Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/slots.h"
#include "hosting/types.h"
#include "src/framework/fbase.h"
#include "src/game_services.h"

struct Fader;

inline constexpr u16 kNoPendingScene = kNoScene;

struct dScene_c : dBase_c {
    bool BeforeInitResources();
    void AfterInitResources(s32 outcome) { dBase_c::AfterInitResources(outcome); }
    bool BeforeCleanupResources();
    void AfterCleanupResources(s32 outcome);
    bool BeforeBehavior();
    bool BeforeRender() { return fBase_c::BeforeRender(); }
};
static_assert(sizeof(dScene_c) == sizeof(dBase_c));

// dScQVNT_c's BeforeInitResources (shared by dScStarSel_c, dScQVNT_c, dScMB_c).
bool dScQVNT_c_BeforeInitResources(dScene_c* scene);

// Writes dScene_c's bodies over dBase_c's defaults.
template <class I, int N> void dscene_seat_defaults(Seat<I, N>& seat);
const ProcessSeat& dscene_seat();

struct SceneState {
    P32<dScene_c> current;
    u16 pendingId;
    u8 latch;
    u8 pad;
    u32 pendingParam;
};
SceneState& scene_state();

// One row of the exit table: where leaving a level leads.
struct ExitRow {
    s8 level;
    s8 exitLevel;
    u8 exitEntrance;
};
static_assert(sizeof(ExitRow) == 3);

struct PendingLevelState {
    s8 pendingLevel;
    u8 pendingEntrance;
    u8 pendingStart;
    u8 pendingExitKind;
    s8 exitLevel;
    u8 exitEntrance;
    s8 returnLevel;
    u8 returnEntrance;
    u8 returnStart;
    u8 returnRule;
    s8 currentLevel;
    u8 currentStart;
    u8 unusedExitRows[24];  // the exit table is the game data's (framework.exit_table)
    u8 lives;
    u8 playMode;
};
PendingLevelState& pending_level();
// The remembered return level and entrance (src/player/player_services.h).
void level_loader_remember(s8 level, u8 entrance);

namespace Scene {
bool SetSceneToSpawn(u16 id, u32 param);
u32 StartSceneFade(u16 id, u32 param, u16 fade_kind);
void Setup3DDisplay();
}  // namespace Scene

// The first process below `scene` (tree order) still in state 0, or null.
fBase_c* HasPendingDescendant(const fBase_c* scene);
void PerformSoftReset();
void RestoreTable28Defaults();

void LoadLevelWithReturnRule(s8 level, u8 entrance, s32 start, u8 exit_kind, s32 rule);
void LoadLevelNoReturn(s8 level, u8 entrance, s32 start, u8 exit_kind);
void SetExitEntrance(u8 exit_kind);
void NormaliseStartParameter();
void ExitLevelAfterDeath();
void ExitLevel(u8 kind);
// A fall out of the level (kind 0 a death floor's way out, 2 a pit): as
// ExitLevel, the exit entrance of the kind, or the game over without lives
// for kind 2, behind the level-exit wipe.
void ExitLevelAfterFall(u32 kind);
void ExitLevelAfterStar();
void EnterLevel12();
void StartStageWipeOut();
bool IsRunningScript(const void* script);

// Tests only: the scene and pending-level state back to their start.
void scene_reset_for_tests();

// ---- Template bodies ----

template <class I, int N> void dscene_seat_defaults(Seat<I, N>& seat) {
    using namespace slot;
    dbase_seat_defaults(seat);
    seat.template put<BeforeInitResources>(entry<BeforeInitResources, &dScene_c::BeforeInitResources>);
    seat.template put<AfterInitResources>(entry<AfterInitResources, &dScene_c::AfterInitResources>);
    seat.template put<BeforeCleanupResources>(entry<BeforeCleanupResources, &dScene_c::BeforeCleanupResources>);
    seat.template put<AfterCleanupResources>(entry<AfterCleanupResources, &dScene_c::AfterCleanupResources>);
    seat.template put<BeforeBehavior>(entry<BeforeBehavior, &dScene_c::BeforeBehavior>);
    seat.template put<BeforeRender>(entry<BeforeRender, &dScene_c::BeforeRender>);
}
