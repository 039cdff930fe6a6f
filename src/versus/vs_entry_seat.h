// The versus entry's host parts, which its row (dScEntry_c_scene_row,
// vs_entry_scene.h) names: once per process it checks the star band, relinks
// the entry's module data, seats the icons' render entry and the graph
// callback and registers the exit report; after every seating of the scene's
// table, the icons' table and the lineup.
//
// Start: the scene row's seat of scene 6. Stop: the exit report at process
// exit. State: the switches' answers and the icon render's counts are host
// statics of the game thread.
#pragma once

#include "hosting/types.h"

struct dScEntry_c;
void vs_entry_once();
void vs_entry_tables_seat();
// The scene's behaviour, its first call told in one line.
s32 vs_entry_told_behavior(dScEntry_c* self);
// The icon render entry's calls so far (the exit report's figure).
u32 vs_icon_render_calls();
// The exit report's lines (standard error, flushed).
void vs_entry_exit_report();
