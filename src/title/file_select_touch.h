// The file-select menu's touch step and its page switch: the records of the
// title scene's menu engine they read and write (the cursor with its item
// record and page panel, the touch state), and the two routines. The engine's
// navigation map, its per-page panel tables and the records themselves are
// the engine's (menu_engine_services.h).
//
// Start: none. Stop: none. State: the engine's records. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/title/panel_quad.h"

inline constexpr s16 kNoItem = 255;

struct FileSelectItems {
    s16 current;
    s16 requested;
    s16 page;   // 255: none
    s16 pad;
    u32 busy;
};

struct FileSelectCursor {
    P32<FileSelectItems> items;
    PanelElement pagePanel;
    u32 pageIndex;
    u16 pageFlags[2];
    s32 remembered;  // -1: none
};

struct FileSelectTouchedElement {
    s16 type;
    s16 itemId;  // -1: none
    u32 subState;
};

struct FileSelectControlPanel {
    u32 flags;
    u32 pairs[12][2];
};

// The engine's touch state as the step reads it.
struct FileSelectTouch {
    u32 phase;  // 0 no touch, 5 released this frame
    FileSelectTouchedElement touched;
    P32<FileSelectControlPanel> controls;
    u32 backButton;
};

inline constexpr u32 kTouchNone = 0, kTouchReleased = 5;

// Switches the page by the current item (0-2 page 0, 7 page 1, 8-13 page 2,
// 14-16 page 3, 17-21 page 4, 22-23 page 5, others `fallback`), sets the page
// panel up for it and refreshes it.
void FileSelect_ShowPage(u32 ignored, u32 fallback);
// One frame of the file-select menu's touch handling.
void FileSelect_StepTouch();
