// What the overlay mount calls of other services, by the names those services
// go by. Each body lives with its own service; until it is built, a stand-in in
// seams/ does the least (seams/README.md).
#pragma once

#include "hosting/types.h"

// The game's current level number (negative when none yet).
int level_current();
// Calls visit(id, context) with the id of each object overlay the level loads
// (its seven object-bank slots, then its one or two shared overlays).
void stage_object_overlay_walk(void (*visit)(u32 overlay_id, void* context), void* context, int level);
// Rebinds the clock level's window reads of ov065 for the level entered.
void clk_seat_bind(int level);
// Applies the loaded level-edits file to the level just mounted.
void level_edits_apply(int level, void* level_data);
// The emulated square-root unit's self-test (once per process).
void sqrt_selftest();
// The level objects' residency callback: marks the overlay of an object bank
// (or of an identity token) in the 128-byte table and returns its number; any
// other id is kept as the stray id and returned unchanged.
s32 xl_seat_mark_overlay(s32 id);
