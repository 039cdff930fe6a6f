// Stand-ins for the versus mode until it exists: no map has a level and the
// versus step does nothing. The game's
// versus star total is 0 and the Stage's end-of-match guard words are 0.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"
#include "src/versus/versus_services.h"
#include "src/versus/vs_mode.h"
#include "src/versus/vs_tag.h"
#include "src/versus/vs_entry_graphics.h"
#include "hal/rollback/rollback_services.h"

WEAK int vs_map_level(int) { return -1; }
WEAK int PrepareVsMode(int) { return 0; }
WEAK void vs_frame_step() {}

WEAK u32 vs_stage_guard_word() { return 0; }
WEAK u32 vs_stage_guard_sub_counter() { return 0; }

// No match flow: its match-end block has no words for the rollback ring.
WEAK int match_end_block_words() { return 0; }
WEAK void match_end_block_get(u32*) {}
WEAK void match_end_block_set(const u32*) {}

// The versus entry's language tables of file ids are not in this build.
WEAK bool vs_entry_file_tables(VsEntryFileTables*) { return false; }
