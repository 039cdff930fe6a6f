// Boot choice by environment and the scene runs.
#pragma once

// The scene number of the run, or -1 for a level boot (cached).
int scene_index_from_env();
// 1 when the run is a title-entry run (cached).
int title_entry_select();
// The headless run of a title-entry run; returns the exit code (0 when it handed off).
int title_loop_headless();
// The headless and windowed scene runs; each returns the exit code.
int scene_loop_headless();
int scene_run_windowed();
// After a scene run: 1 when the level path may run in this process.
int title_entry_handoff();
int title_entry_handed_off();
// The pending level (or -1) after the level bookkeeping of a hand-over.
int title_entry_level_prep();

// The front-door relaunch routine, which a scene run that picked a save file
// calls to start the program again at its front door (non-zero when it
// started). The program installs it with a static initialiser; null until then.
using FrontDoorRelaunch = int (*)();
void front_door_relaunch_install(FrontDoorRelaunch routine);
FrontDoorRelaunch front_door_relaunch_routine();
