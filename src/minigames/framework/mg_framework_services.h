// What the minigame framework's pieces need of services built elsewhere: the
// local player and the per-player touch record of the input layer, and the
// gapless layer's shifted drawers (render/band), through which the
// framework's both-screens routes reach the engines. Stand-ins:
// seams/title_scene.cpp (the touch record) until the input layer lands.
#pragma once

#include "hosting/types.h"

// This console's player (0-3).
int GetLocalPlayerIndex();
// The player's four 16-bit touch words: x, y, touching, newly touched.
const u16* GetPlayerTouchRecord(int player);

// One sprite on list 0 (the main engine) or 1 (the sub engine) at its row,
// again shifted when the gapless splice asks for it.
s32 gapless_draw_obj_cell_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                  const s16* affine);
void gapless_draw_obj_scaled_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                     s32 scale_x, s32 scale_y, s32 angle, s32 obj_mode);
u16* gapless_draw_obj_entry_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale,
                                    s32 angle);
// The gapless layer's both-screens cell drawer (the route word -1).
s32 gapless_draw_obj_cell(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, const s16* affine);
