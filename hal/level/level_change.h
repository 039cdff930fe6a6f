// Level changes: the frame service of a pending level (the exit fade, the
// teardown of every actor but the Stage, the boot of the next level in the same
// Stage), the release of a pending scene the host declines, the per-level state
// reset and the debug level select's warps.
//
// Start: nothing; the frame loop polls level_change_pending once a frame. Stop:
// never. State: host statics of level_change.cpp and level_exit_fade.cpp (the
// exit-fade wait, the crossing mark, the debug-row fade, the captured collision
// image); the game's own words are read through level_services.h. Game thread
// only. No registers are hooked.
#pragma once

#include "hosting/seats/stage_services.h"
#include "hosting/types.h"

struct fBase_c;

int level_change_pending();
// 1 when a level was booted this frame.
int level_exit_fade();
// 1 when the next level is up, 0 when the change was declined.
int level_change_apply();
// Tears down every actor but the Stage; returns 1.
int level_teardown();
// Actors on the behaviour and pending lists other than the Stage.
int level_live_actor_count();
// Moves the pending level into the current one.
void sublevel_bookkeeping();
// 1 when it released a pending scene (to 391), saying why.
int scene_latch_release(const char* reason);
void level_state_reset();
void level_stage_release(void* stage);
void shared_models_release();
// Enters a debug level select row (1 for a level row).
int debug_row_warp(int row);
// The crossing mark (set when a crossing destroyed the Stage).
void crossing_mark_set(bool on);
bool crossing_mark();
// Frees a process that is in no list and not in the scene tree any more.
void process_free_unlinked(fBase_c* process);
