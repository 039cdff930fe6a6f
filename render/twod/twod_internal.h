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

// Engine A's traces (VORNAX_ENGA_LAYERS, VORNAX_MSG_COMPOSITE_DEBUG): the
// register lines before the layers are composed, the layer lines and the
// message composition's frame and exit reports after. The composition counts
// the 3D pixels it keeps and buries only while enga_trace_counts_3d() says so.
struct BgLayer;
struct EngineACell;
bool enga_trace_counts_3d();
// The number of engine A's current composite (1 for the first), the "f" of the traces.
u32 enga_composite_number();
void enga_trace_registers(u32 frame, u32 dispcnt, int display_answer, bool no_publish);
void enga_trace_composed(const EngineACell* cells, const BgLayer* layers, u32 layer_mask, const u8* objwin_mask,
                         u32 kept_3d, u32 buried_3d);
