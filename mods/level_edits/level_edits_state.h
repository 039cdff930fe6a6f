// The level-edits file's process state, shared by the reader, the apply and
// the dump (mods/level_edits).
#pragma once

#include <vector>

#include "mods/level_edits/level_edits.h"

struct StageModState {
    StageModOutcome outcome = StageModOutcome::NotTried;
    std::vector<u8> bytes;
    int level = -1;
    u32 sections = 0;
    char path[1024] = {};
    // Where each section's copy lies in the arena (made once per run).
    bool copies_made = false;
    u32 copy_at[kStageModMaxSections] = {};
    u32 fill = 0;  // the arena's fill mark; it only grows
    int dump_level = -1;  // VORNAX_STAGE_MOD_DUMP, read once
};
StageModState& stage_mod_state();

// The entry size of a sub-table type (0 for a type the file may not carry).
u32 stage_mod_entry_size(u32 type);
// A host pointer to `size` bytes at a console address of the level's data (or
// of the arena), or null when they do not lie whole inside it.
const u8* stage_mod_level_bytes(u32 address, u32 size);
u8* stage_mod_arena_bytes();
