// What the band needs of services built elsewhere. Bodies live with their
// owners; until they are built, stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

// The console address of the scene object the minigame framework holds as
// current, or 0 when there is none.
u32 mg_current_scene();
// The current minigame scene's profile id, or -1 when there is none or the id
// is 512 or more.
int mg_current_scene_id();
// The game's gap G between the two screens of the current minigame, in console
// rows (the framework's word after its current-minigame pointer); 0 for none.
s32 mg_framework_gap();

// The minigame framework's sprite drawers, which put a sprite on the upper
// screen at y + G + 192 (engine A) and on the lower one at y (engine B) as the
// scene's screen mode asks. Palette and priority -1 keep the definition's; the
// affine set is a 2 x 2 matrix (four 4.12 values) or null.
s32 mg_draw_cell(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, const s16* affine);
s32 mg_draw_cell_nod(const void* sprite, s32 x, s32 y, s32 palette, const s16* affine);
s32 mg_draw_cell_nocd(const void* sprite, s32 x, s32 y, const s16* affine);
void mg_draw_scaled(const void* sprite, s32 x, s32 y, s32 palette, s32 priority);
// One rotated and scaled entry; gives the OAM entry written, or null.
u16* mg_draw_entry(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle);
