// What the host's title automation and its probes read of the title engine,
// and the two engine calls the automation drives (the menu choice and the
// press of a save file). The "title scene object" is the engine record: its
// words at +4, +8 and +0xc are the screen, top and page state cursors (the
// element, state and third blocks the hardware watch names). Every read is
// null or false while the engine has no record.
//
// Start and stop: the engine's init and teardown (src/title/engine_core.h).
// State: none of its own. Game thread.
#pragma once

#include "hosting/types.h"

// The engine record, or null.
u8* title_scene_object();
// The block of state pointers (the record itself), or null.
u8* title_state_blocks();
// The sprite attribute buffer (1,024 bytes, 128 entries) of engine 0 (A,
// main) or 1 (B, sub); null without the sprite set.
u8* title_sprite_shadow(int engine);

struct TitleView {
    int top_state, request, frame;   // the top cursor: state, request, frames since its change
    int verdict, word10, router;     // the exit code, the record's word 10 (the menu context), the layout request
    int element_state, element_request, choice;  // the screen cursor, and the picked item
};
// False without the record or its top cursor.
bool title_view(TitleView* out);

struct TitleElement {
    u32 id;              // the item's layout type
    int x0, x1, y0, y1;  // the hit box moved by the item's position, whole pixels
};
// False when touch item `slot` (0..23) has no motion record, billboard or hit box.
bool title_element(int slot, TitleElement* out);

// The engine's menu choice and its press of save file 0-2; each returns what
// the top cursor now asks for (-1: nothing; 0 without the record).
int title_choose(int choice);
int title_press_file(int file);
