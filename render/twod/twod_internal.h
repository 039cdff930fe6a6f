// Shared between the units of render/twod.
#pragma once

#include "hosting/types.h"

// Engine A's brightness effect from BLDCNT and BLDY: true with the level
// (1..16) and the direction when mode 2 (up) or 3 (down) has a level.
bool enga_brightness_level(int* level, int* up);
// The early OAM load of the screen composition (runs the game's upload unless
// VORNAX_OAM_LOAD_LATE is set).
void oam_load_early();
// The improved minimap panel is on and the layout is the inset one.
bool improved_minimap_live();
// The graphics block's display answer engine A's composition took this frame.
int enga_display_answer();
// The minimap arrows' capture: cleared at the start of each sprite pass; a
// sprite with an arrow tile whose centre row is 128 or more is captured while
// the improved minimap is live.
void minimap_capture_begin();
bool minimap_arrow_sprite(u16 a2, int centre_y);
void minimap_capture_pixel(int x, int y, u32 colour);
