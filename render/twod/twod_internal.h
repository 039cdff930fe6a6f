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
