// The host's debug menu: F5 or the pad's BACK opens it over the picture; 16
// rows act on this console alone (warp, level and minigame select, versus map
// and mode, exit the course, character, two debug toggles, camera and run
// modes, run-button rebind, pad layout learning, recorder, savestates). Rows
// that need another level, scene or match relaunch the program with their
// switches and quit this process. In a multiplayer session it does not open.
//
// Start: closed. Stop: never. Hooks no register. State: the menu's own host
// globals (debug_menu.cpp), main thread only; VORNAX_MP_DEBUG_MENU is read once.
#pragma once

#include "hosting/types.h"

struct PadState;

inline constexpr int kDebugMenuRows = 16;
inline constexpr int kDebugMenuMinigames = 30;
inline constexpr int kDebugMenuFirstMinigame = 361;
inline constexpr int kDebugMenuRowChars = 96;

enum DebugMenuRow {
    kRowWarp, kRowLevel, kRowMinigame, kRowVsMap, kRowVsMode, kRowExitCourse, kRowCharacter, kRowFakeSnap,
    kRowStats, kRowCamera, kRowRunMode, kRowRebindRun, kRowPadLayout, kRowRecorder, kRowSaveState, kRowLoadState,
};

struct DebugMenuState {
    bool open;
    bool closedByButton;
    int row;             // 0..15
    int entrance;        // index into the level's entrances
    int levelRow;        // 0 .. the level-select table's rows - 1
    int minigame;        // 0..29, an index into the menu's minigame order
    int vsMap;           // 0..3
    int character;       // 0..3
    int appliedCharacter;
    bool fakeSnap;
    bool statsOverlay;
    int cameraMode;      // 0..3
    int runMode;         // 0..2
    u32 previousBits;    // the input bits of the last frame (edges only)
};
DebugMenuState& debug_menu_state();

// The row's level name (the host's level table), or null.
const char* DebugMenu_LevelName(int level);
// The minigame order: the runnable minigames first (table order), then the
// others; built once. Entry i is a scene id (361..390).
const int* DebugMenu_BuildMinigameOrder(int* runnable);
// A minigame's display name (the host's scene table), never null.
const char* debug_menu_minigame_name(int scene);

// One frame of the menu's input; the pause menu's input step runs first.
void debug_menu_input(bool pad_on, const PadState& pad);
bool debug_menu_is_open();
// Opens it as F5 would (refused in a multiplayer session).
void debug_menu_open();
// The level road's own open flag (VORNAX_MENU, the scripted opening frame)
// carried into the menu without a line.
void debug_menu_set_open(bool open);
// VORNAX_MENU at start-up: the menu opens (as F5 would) and holds the game
// with the host menus' hold, which the pause menu shares, until it closes.
void debug_menu_open_holding();
// Whether the host menus' hold is this menu's (set by debug_menu_open_holding
// and not yet let go).
bool debug_menu_holds();
// The text of row k (at most 96 characters).
void debug_menu_row_text(int k, char* out, int size);
// The rows and the panel over a picture of the current picture size.
void debug_menu_draw(u32* picture, int stride);
void debug_menu_draw_sized(u32* picture, int stride, int width, int height);

// The load row restored a savestate since the last call; reading clears it.
bool debug_menu_load_row_take();

// Test hook: closed, every value back to its start.
void debug_menu_reset_for_test();
