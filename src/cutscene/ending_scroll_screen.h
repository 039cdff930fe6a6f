// The ending's scroll screen (cast 47 of the cutscene scripts): its 54-byte
// record, made by cast command 22 from the game heap and freed by the cast's
// CleanupResources, and its phases 0-6 (ending_scroll_screen.cpp).
#pragma once

#include "hosting/types.h"

struct CutsceneObject;

struct EndingScroll {
    s16 bg0X;         // sub BG0 scroll x
    s16 offsetX;      // x of the third cached BG offset pair
    s16 bg0Y;         // sub BG0 scroll y
    s16 scrollCount;  // frames of scrolling; y of the third cached pair
    s16 frameTop;
    s16 frameBottom;
    s16 x[3];
    s16 y[3];
    s16 dx[3];
    s16 spawnTimer[3];
    u16 fadeCounter;
    u16 fadeLevel;
    u8 active[3];
    u8 phase;
};
// The record takes the 54 bytes the game heap gives it.
inline constexpr u32 kEndingScrollBytes = 54;
static_assert(sizeof(EndingScroll) <= kEndingScrollBytes);

// One step of the phases, then the frame sprites, the spawns and the flying
// sprites; nothing without a record.
void ending_scroll_step(CutsceneObject* o);
void ending_scroll_draw(CutsceneObject* o);

// ---- The game's data (null: the game data lacks it) and words ----
// The frame sprite (0) and the three flying sprites (1-3).
const void* ending_scroll_sprite(u32 which);
// The game's ending-scroll byte, set to 1 when the scroll starts.
u8& ending_scroll_byte();
