// The Stage seat's build and the level boot's dispatch on the Stage, with the
// Stage's constructor given: the seat returns the current Stage, or fills the
// table, runs the seat probe (VORNAX_STAGE_SEAT_PROBE, read at every build),
// checks the Stage's spawn record, constructs the Stage under its profile and
// adopts it (the tree-head check, the flags and actor lines, the published
// transformer array, the at-exit slot-3 dispatch of
// VORNAX_STAGE_SLOT3_DISPATCH, registered once per process).
//
// Start: stage_seat_build runs it with Stage::Stage, and the Stage's
// stage_level_boot_dispatch_checked is the level boot's dispatch; until the Stage class is
// built, their stand-ins build no Stage and run the level boot without one. Stop: the Stage's teardown (stage_seat.h).
// Hooks no register. State: the build count and the at-exit latch are host
// statics on the game thread.
#pragma once

struct Stage;

using StageConstructor = Stage*();
// The current Stage, or a new one built by `construct` (a null one is fatal).
void* stage_seat_build_with(StageConstructor* construct);
// How many Stages this process has built.
int stage_builds();
// The level boot on the Stage: fatal without one; slot 0 of the Stage table
// once the Stage is created, else the game's creation step.
void stage_level_boot_dispatch_checked(void* stage);
