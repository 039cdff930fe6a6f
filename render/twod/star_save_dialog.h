// The star-save dialog composed into the host picture in the corner inset
// layout: the lettering lifted out of engine A's picture and redrawn at the
// top, the coin band at the bottom, the sub screen's three plates scaled up in
// between; clicks on the plates become touches, Up/Down and B work the buttons.
//
// Start and stop: nothing to start; the SaveMenuOnTop answer is taken on the
// first call and kept. State: process-wide statics of star_save_dialog.cpp
// (the layout, the lift and highlight flags, the plates picture), main thread
// only. No registers are hooked; DISPCNT_B's left-out layers are set around the
// plates' scan-out.
#pragma once

#include "hosting/types.h"

struct ClearComposeLayout {
    s32 plates_x, plates_y, plates_width, plates_height;
    s32 num, den;
    s32 text_from, text_to, text_height;
    s32 coin_from, coin_to, coin_height;
};

// The layout for a picture size (all zero below 8 x 8).
void clear_compose_geometry_into(int w, int h, ClearComposeLayout& out);
const ClearComposeLayout& clear_compose_layout();
void lift_rows_draw(u32* picture, int w, int h, int from_row, int to_row, int rows);
// The composed picture is drawn in the host picture this frame.
bool clear_compose_drawn();
// A picture point to a touch point of the plates; *on_plates 0 off them.
void clear_compose_point_to_touch(int px, int py, int* tx, int* ty, int* on_plates);
// Once per frame after the keys are published to the game.
void clear_buttons_keys();
// Test hook: forgets the cached answer, the flags and the layout.
void clear_compose_reset_for_tests();
