// The host frame passes over the game's process lists and their census.
//
// A level or scene frame walks the lists either through the game's own frame
// step (ProcessManager::StepFrame, the "ROM frame"), wrapped by the host frame
// pass with its probes, or split into host passes: the frame loop's tick (the
// list pass), the render pass below and the tree pass. The frame census checks
// after each frame that the frame walked the lists exactly once: one way, each
// list once, and no actor on two of the stepping lists at once. The exit
// census sums every pass.
//
// Switches, each read once: VORNAX_K1_SPLIT (the split passes),
// VORNAX_K1_CENSUS (a census line per frame), VORNAX_CYLINDER_PASS (the game's
// own hit-cylinder pass inside the render pass), VORNAX_TRACE_LISTS (the list
// trace; its number is the detail level, a value of 0 counts as 1).
//
// Start: the first host frame pass or frame census registers the exit census
// with atexit. Stop: the exit census prints once. State: the per-frame and
// the total counters, the in-pass flag and the trace's pass numbers, all of
// this unit. Game thread only.
#pragma once

#include "hosting/types.h"

struct ProcessList;

// Whether VORNAX_K1_SPLIT is set.
bool k1_split_enabled();

// The host frame pass: the per-frame probes and the list traces, then the
// game's frame step with the in-pass flag set to `level` (1 for level frames,
// 0 for scene frames).
void k1_host_pass(int level);
// The render pass of the split way: the render list walked in phase 5.
void host_render_pass();
// The end-of-frame check and census; `label` is "level" from the frame loop or
// the scene runner's label.
void k1_frame_census(int frame, const char* label);
// Rolls the passes made outside a counted frame (while a level is torn down)
// into the teardown totals and clears the per-frame counters.
void k1_teardown_roll();
// The in-pass flag: the running host frame pass's level flag, 0 outside it.
int k1_in_pass();
// The exit census line.
void k1_census_print();

// Before a level's first frame: seats the five list heads when none is seated,
// then checks that each holds the step routine SeatLists binds; a head that
// does not is a broken image: FATAL line and abort.
void list_heads_check();

// The list trace (standard output, under VORNAX_TRACE_LISTS only).
void list_trace(const char* name, ProcessList* list);

// The exit census's totals, as the census line prints them.
struct K1Totals {
    u32 rom_calls, rom_level, rom_scene;
    u32 frames_rom, frames_split, frames_none;
    u32 double_walk_frames;
    u32 ticks, renders, scene_passes;
    u32 teardown_ticks, teardown_scene_passes;
    u64 dispatches[5];  // tree, init, behaviour, render, cleanup
    // The exactly-once check beyond the double walk: frames in which a list
    // was not walked exactly once, and frames with an actor on two lists.
    u32 list_walk_frames, actor_twice_frames;
};
const K1Totals& k1_totals();
