// hal/level: the boot choice by environment, the hosted scene table, the scene
// boot and the scene runs.
//
// Start: main's fork (scene_index_from_env, then a scene run or the level
// path). Stop: a run ends at its budget, its stop test or a closed window.
// State: host statics of boot_choice.cpp, hosted_scenes.cpp, scene_boot.cpp,
// scene_run.cpp, scene_step.cpp and scene_phase_account.cpp
// (cached switches, the beat table, the slot counters, the live scene, the
// run's window, the phase account, the hidden run's end). Game thread only. No
// registers are hooked; a scene frame writes the game's registers only through
// the services it runs (timer 0's advance, the scan-line walk's VCOUNT and
// DISPSTAT, the 2D engines' composition).
#pragma once

#include <string>

#include "hosting/seats/seat_services.h"
#include "hosting/types.h"
// The scene runs' counters and the shared BeforeBehavior body, which the
// hosted scene seats use.
#include "src/framework/scene_services.h"

struct fBase_c;

// ---- Boot choice ----

// The scene number of the run, or -1 for a level boot (cached).
int scene_index_from_env();
// 1 on the default title boot (no VORNAX_SCENE, VORNAX_LEVEL, VORNAX_VS_MAP or
// VORNAX_BOOT_CLASSIC).
int default_title_boot();
// 1 when the run is a title-entry run (cached).
int title_entry_select();
// The headless run of a title-entry run; returns the exit code (0 when it handed off).
int title_loop_headless();
// The stop test of a scene run's frame loop.
int title_entry_stop();
// After a scene run: 1 when the level path may run in this process.
int title_entry_handoff();
int title_entry_handed_off();
// The pending level (or -1) after the level bookkeeping of a hand-over.
int title_entry_level_prep();
// The stop test of a non-title scene run that picked a save file.
int scene_run_file_pick();
// The title automation of a scene frame, and the title's elements trace.
void boot_file_autopress(int frame);
void title_elems_trace(int frame);
bool skip_intro_enabled();

// The front-door relaunch routine, which a scene run that picked a save file
// calls to start the program again at its front door (non-zero when it
// started). The program installs it with a static initialiser; null until then.
using FrontDoorRelaunch = int (*)();
void front_door_relaunch_install(FrontDoorRelaunch routine);
FrontDoorRelaunch front_door_relaunch_routine();

// ---- The hosted scene table ----

struct HostedScene {
    u16 id;
    const char* name;
    u8 sublevel;  // 1: the scene reads the pending level as its sublevel
    // The name of the scene class's profile record in the game's data; null:
    // "g_profile_" and the row's name after its "SCENE_".
    const char* profile = nullptr;
};
// The name of a row's profile record in the game's data.
std::string hosted_scene_profile_name(const HostedScene& row);
// The 38 rows, ended by a row whose name is null.
const HostedScene* hosted_scenes();
void hosted_scene_register_all();
// The row's name, or "?".
const char* hosted_scene_name(int id);
// 1 when the id is 0..511 and the game's profile table holds an entry for it.
int scene_is_hosted(int id);
// Whether the beat table holds a table (without registering it).
bool beat_table_holds(const void* table);
int graph_block_tail();
int graph_block_tail_result();
void graph_block_face_count(int slot, void* block);
int scene_kill_request();
int scene_kill_requested();
void scene_kill_clear();
void* scene_live();
u32 scene_before_behavior_count();

// ---- Scene boot and report ----

// 0 when the scene was created, 3 otherwise.
int scene_boot(void* window, int scale);
long scene_frame_budget();
// Prints the end-of-run report; returns 0.
int scene_run_report(int frames);
void scene_presentation_propose();
// The run's flags (no-render, trace), kept from scene_boot.
bool scene_run_no_render();
bool scene_run_trace();

// ---- Scene runs ----

int scene_loop_headless();
int scene_run_windowed();
void scene_step(int frame, int full);
// The scene loop's own account of the game's phase routines: the scene step
// counts each phase-0x17 soft-reset check, the headless loop each phase-7 sleep
// it puts the game's main thread into; scene_loop_phase_counts reports both with
// the phase-6 step count (hal/level/scene_phase_account.cpp).
void scene_loop_count_check();
void scene_loop_count_sleep();
void scene_touch_publish();
void mg_rng_seed(int scene, int windowed);
// The scene key word of the last windowed input step.
u16& scene_key_word();
// The input of a windowed scene frame (1 when the window was closed), its pump
// for the frame (the pad read here), the statistics overlay's F3 switch, and
// the picture of the frame (the hand-off's result).
struct PadState;
int scene_host_input(void* window, int frame, PadState* pad, bool focused);
int scene_window_messages(void* window, int frame);
bool scene_stats_overlay_on();
int scene_present(void* window, int stacked, void* picture);
// The window a scene run opened (the title's), or null: kept for the process.
void*& scene_window_slot();
