// The versus lineup stage: the upper screen's process (profile 346) that the
// versus entry scene creates under itself. The scene reaches it only through
// these calls; the record itself belongs to the lineup.
#pragma once

#include "hosting/types.h"

class UnknownVsEntry;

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

// Host side: seats the lineup's host vtable, its runner state and watcher
// tables and file references, and registers its factory under profile 346.
// Called once by the versus entry's seating, before the scene is created.
void seat_UnknownVsEntry();
