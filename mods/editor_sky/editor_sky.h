// mods/editor_sky: the editor's sky swap. The editor's skyset shows another of
// the game's eleven skies in the running level, or none, without rebooting it:
// a second sky model is built the way the Stage builds its own, only when the
// level's texture, palette and model budgets have room for it, and its memory
// is given back when it is replaced again, but only when nothing was allocated
// after it. Calls the Stage (its sky slot), the models and the game's texture
// memory marks.
//
// Start: armed by editor_channel_start. Stop: none; a level change or a new
// Stage forgets the state. State: one process-wide record (host static) of
// the level and Stage it belongs to, the level's own sky, the editor's model
// with the marks around it, the sky drawn and three counters; and the armed
// flag, which the channel sets at start. Game thread only.
#pragma once

#include <string>

#include "hosting/types.h"

// The seven memory counters the swap snapshots and restores as a unit.
struct SkyMemoryMarks {
    u32 a_cursor, a_end, b_cursor, b_end, palette_cursor, palette_end;
    u32 models;
    bool operator==(const SkyMemoryMarks&) const = default;
};
SkyMemoryMarks sky_memory_marks();

inline constexpr int kEditorSkies = 11, kGameModelSlots = 100, kEditorSkyModelCeiling = 92;
inline constexpr u32 kEditorSkyArenaAFree = 0x6000, kEditorSkyArenaBFree = 0x4000, kEditorSkyPaletteFree = 0x4000;

void editor_sky_arm();
bool editor_sky_armed();
void editor_sky_disarm_for_tests();
// Shows sky `index` (0 for none); false with the reason when it cannot.
bool editor_sky_set(int index, std::string* reason);
// The sky now drawn; -1 when not armed, without a Stage or not determined.
int editor_sky_current();
// "[editor] sky stats: ..." to the play log.
void editor_sky_stats();
// Whether another sky fits the level's budgets; the reason when not.
bool editor_sky_budget_ok(std::string* reason);

struct EditorSkyCounts {
    int built, rewinds, abandoned, drawn;
};
EditorSkyCounts editor_sky_counts();
// Tests only: unarmed, nothing remembered.
void editor_sky_reset_for_tests();
