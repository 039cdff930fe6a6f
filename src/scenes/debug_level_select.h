// The debug level select (dScDbgLvlSel_c, scene 2): a scrolling list of the
// level table's 54 rows on the main screen's BG0 with a cursor sprite; a
// confirming press loads the chosen level through the star select, or opens the
// minigame menu or the versus menu. Nothing in the game asks for scene 2: the
// host's scene boot starts it.
//
// Start: the scene's InitResources. Stop: the scene base fades it out and
// destroys it once a choice filed its request. State: the cursor row and the
// first visible row are game words in an image band; the level table and the
// font are the game's data (level_select_table; the font by key). Game thread.
#pragma once

#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"

struct dScDbgLvlSel_c : dScene_c {
    u16 repeatTimer;  // frames until a held Up or Down steps again
    u16 pad;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(dScDbgLvlSel_c) == 84);

inline constexpr u32 kLevelSelectRows = 54;
inline constexpr u32 kLevelSelectRowBytes = 8;
inline constexpr s8 kLevelSelectMinigameMenu = -1;
inline constexpr s8 kLevelSelectVersusMenu = -2;

// The list position (game words).
struct LevelSelectWords {
    u32 cursorRow;        // 0..53
    s32 firstVisibleRow;  // the row drawn on screen line 2
};
LevelSelectWords& level_select_words();

// The level table: 54 rows of {name address (32-bit), level (s8), entrance (u8),
// two unused bytes}, followed by the heading string; null when this build holds
// no such table. Its name words hold host addresses once the module is relinked.
const u8* level_select_table();
// Test hook: the table read instead of the module's (null: the module's).
void level_select_table_override_for_test(const u8* table);
// A row's level and entrance byte (0 past the table or without one).
s8 level_select_row_level(u32 row);
u8 level_select_row_entrance(u32 row);
// The heading drawn on line 0 (the string after the table), or null.
const char* level_select_heading();

// Draws the list around the cursor row and the heading (after every change).
void level_select_draw_list();

inline constexpr u16 kDebugLevelSelectScene = 2;

// Scene 2: every slot it implements counts into the run's counters; its
// destructors are the scene base's, and word 0 is noted after the complete one
// (the run's report prints it). The record (84 bytes) is cleared past the
// scene base.
struct dScDbgLvlSel_c_scene_row : SceneRow {
    using cls = dScDbgLvlSel_c;
    static constexpr int id = kDebugLevelSelectScene;
    static constexpr const char* table_key = "scenes.tables.debug_level_select";
    static constexpr const char* scene_name = "SCENE_DBGLVLSEL";
    static constexpr const char* profile = "g_profile_TITLE";
    static constexpr int module = 3;
    static constexpr u32 clear_from = sizeof(dScene_c);
    static SceneSlotCounters& counters() { return scene_run_counters().dbglvlsel; }
    using C = SceneSlotCounters;
    using own = OwnSlots<Counted<slot::InitResources, &C::init, &dScDbgLvlSel_c::InitResources>,
                         Counted<slot::CleanupResources, &C::cleanup, &dScDbgLvlSel_c::CleanupResources>,
                         Counted<slot::Behavior, &C::behavior, &dScDbgLvlSel_c::Behavior>,
                         Counted<slot::Render, &C::render, &dScDbgLvlSel_c::Render>,
                         CountedReturns<slot::OnPendingDestroy, &C::pending_destroy, false>,
                         Counted<slot::CompleteDestructor, &C::d2, &dbase_complete>,
                         Counted<slot::DeletingDestructor, &C::d0, &dbase_deleting>>;
    static constexpr bool notes_table_after = true;
};
