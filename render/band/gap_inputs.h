// The band's inputs to the screen layout: how tall the band is, how it is
// filled, whether sprites peek into it and its art; when the layout record is
// recomputed for them, and the line logged for each new result. Also the
// gapless option's answers (the splice never engages) and the minigames'
// sprite drawing layer.
//
// Start and stop: nothing to start; the dual-screen layout asks
// gap_layout_refresh on every screen_layout_get. State: process-wide statics
// of gap_inputs.cpp, main thread only. POWCNT1 is read, no register is hooked.
#pragma once

#include "hosting/types.h"

struct ScreenLayout;

// Checks the keys (band rows, scene, settings generation); when they changed,
// sets the layout's band inputs, selects the band continuity, resets the edge
// state and sets *changed. False (nothing set) until a minigame has run; then
// *engine_a_lower and *game_gap are this call's values.
bool gap_layout_refresh(bool* engine_a_lower, int* game_gap, bool* changed);
// The "[gap]" line of a new record (after the layout has computed it).
void gap_layout_log(const ScreenLayout& layout);

void gapless_scene_mode();
void gapless_carry_objects();
bool gapless_active();
bool gapless_carry_active();
int gapless_carry_count();
int gapless_obj_shift();
int gapless_gap_rows();

// The minigames' sprite drawing layer: each member calls the drawer it stands
// for once with its own arguments and returns that drawer's result, so that
// every sprite a minigame submits passes one place.
s32 gapless_draw_obj_cell(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, const s16* affine);
s32 gapless_draw_obj_cell_nod(const void* sprite, s32 x, s32 y, s32 palette, const s16* affine);
s32 gapless_draw_obj_cell_nocd(const void* sprite, s32 x, s32 y, const s16* affine);
void gapless_draw_obj_scaled(const void* sprite, s32 x, s32 y, s32 palette, s32 priority);
u16* gapless_draw_obj_entry(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle);
s32 gapless_draw_obj_cell_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                  const s16* affine);
void gapless_draw_obj_scaled_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                     s32 scale_x, s32 scale_y, s32 angle, s32 obj_mode);
u16* gapless_draw_obj_entry_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale,
                                    s32 angle);
