// The versus results' sprite panel animations: a frame list played at the
// game's frame step, endlessly or a number of times, drawn plain or scaled
// and turned on the main engine, the sub engine or both.
#pragma once

#include <cstddef>

#include "hosting/types.h"

// One frame of a panel's list: its sprite definition (console address) and
// how many frames it shows.
struct VsPanelFrame {
    u32 definition;
    u16 length;
    u16 pad;
};
// A panel's table in the scene data: its frame list (console address) and the
// number of frames in it.
struct VsPanelTable {
    u32 frames;
    u32 count;
};

enum VsPanelMode : u32 { kVsPanelMain = 0, kVsPanelSub = 1, kVsPanelBoth = 2 };

struct VsPanel {
    u32 frames;      // +0x00 the frame list (console address)
    u32 sprite;      // +0x04 the current frame's definition (console address)
    s32 scaleX;      // +0x08 4096 = 1.0
    s32 scaleY;      // +0x0C
    u32 count;       // +0x10 the table's second word: frames in the list
    u32 current;     // +0x14
    u32 length;      // +0x18 the current frame's length
    u32 counter;     // +0x1C
    u16 angle;       // +0x20
    u8 palette;      // +0x22 0xFF: the definition's own
    u8 priority;     // +0x23 0xFF: the definition's own
    u8 loops;        // +0x24 loops left; 0 endless
    u8 active;       // +0x25
    u8 visible;      // +0x26
    u8 pad;
    u32 mode;        // +0x28 VsPanelMode
};
static_assert(sizeof(VsPanel) == 44);
static_assert(offsetof(VsPanel, angle) == 0x20 && offsetof(VsPanel, mode) == 0x28);

void VsPanelInit(VsPanel* panel, const VsPanelTable* table, u32 mode, u8 loops, bool active, bool visible);
// One frame of the panel's play (nothing while inactive).
void VsPanelStep(VsPanel* panel);
// The current frame at x, y when visible (on the main engine 192 pixels lower
// in the both-engines mode).
void VsPanelDraw(const VsPanel* panel, s32 x, s32 y);
