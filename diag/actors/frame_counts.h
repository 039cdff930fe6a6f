// The frame census's counting entries for the passes of this folder, and the
// lists by the kinds of the walk counters.
#pragma once

struct ProcessList;

// Reads VORNAX_K1_CENSUS and registers the exit census, once.
void k1_census_first_use();
// Counts a ROM frame call of a level (1) or scene (0) pass.
void k1_count_rom_frame(int level);
// Counts a render pass.
void k1_count_render_pass();
// Sets the in-pass flag.
void k1_in_pass_set(int level);
// The list of a walk kind (kWalkCreate to kWalkCleanup), null for the tree.
ProcessList* process_list_of_kind(int kind);
