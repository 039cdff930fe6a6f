// mods/level_edits: the level-edits file that VORNAX_STAGE_MOD names. It is
// read and checked whole once per process; at the first mount of its level's
// overlay each section replaces one whole sub-table of the level's object
// tables with the file's entries (copied into the level-edit arena, the
// sub-table's descriptor pointed at the copy), or sets the level's skybox.
// VORNAX_STAGE_MOD_DUMP prints the level's object tables after the edits.
// Calls the platform layer, host/settings and the level's records
// (src/level/level_objects.h), read only inside the game data that holds them.
//
// Start: the overlay mount calls level_edits_apply on a level's first mount.
// Stop: never. State: the load outcome and the file's bytes, the arena's fill
// mark and where each section's copy lies (host statics; the copies are made
// once per run and every later mount of the level points at the same ones);
// the arena's bytes live in an image band, since the level's descriptors
// point there. Main thread only.
//
// The level's object loaders read a sub-table's entries only inside the level
// data that holds them (level_data_span, src/level/level_objects.h): the
// arena is handed to it as the level-edit block once the file has loaded, and
// the checks here go through the same span.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "hosting/types.h"

struct LevelHeader;

enum class StageModOutcome { NotTried, Loaded, Refused };

inline constexpr u32 kLevelEditArenaBytes = 262144;
inline constexpr u32 kStageModMaxSections = 64;
inline constexpr long kStageModMaxFileBytes = 4194304;
inline constexpr u8 kStageModPropertiesType = 240, kStageModMiscScope = 0xFF;
inline constexpr u32 kStageModSkyboxes = 11;

// On the first mount of a level's overlay: loads the file once, applies it
// when it is for `level` (else says for which level it is), then the dump.
void stage_mod_on_mount(int level, LevelHeader* root);
// Reads and checks the file (the first call only); true when it is loaded.
bool stage_mod_load();
// Applies the loaded sections to the level, all or nothing; true when applied.
bool stage_mod_apply(LevelHeader* root, int level);
// The dump (VORNAX_STAGE_MOD_DUMP: 0 off, 1 the tables, 2 with the settings
// word and the entry addresses).
void stage_mod_dump(int level, const LevelHeader* root);
void stage_mod_dump_table(int level, const char* name, u32 table_address, int detail);
void stage_mod_dump_entry(int level, const char* name, u32 sub, u32 rec, const u8* entry, u32 size);
// "[mods] StageMod: <message>; the level keeps its stock objects".
void stage_mod_report(const char* format, ...) __attribute__((format(printf, 1, 2)));

StageModOutcome stage_mod_outcome();
// The sub-table type's name in messages.
const char* stage_mod_type_name(u32 type);
// Whether [p, p + size) lies inside the level-edit arena.
bool level_edit_arena_holds(const void* p, u32 size);
// The arena's block and how much of it the copies have taken.
const u8* level_edit_arena();
u32 level_edit_arena_used();

// Tests only: back to "not tried" with an empty arena (the environment is read
// again).
void stage_mod_reset_for_tests();
