// The versus entry's hosting: before every creation of the versus menu scene
// the host seats the scene's table, and once per process it checks the star
// band, relinks the entry's module data, seats the icons' render entry and
// the graph callback, seats the lineup and registers the exit report.
//
// Start: the hosted scene table's fill step of scene 6 (VsEntry_Seat). Stop:
// the exit report at process exit. State: the once flag, the switches' answers
// and the icon render's counts are host statics of the game thread.
#pragma once

#include "hosting/types.h"

void VsEntry_Seat();
// The icon render entry's calls so far (the exit report's figure).
u32 vs_icon_render_calls();
// The exit report's lines (standard error, flushed).
void vs_entry_exit_report();
