// What the HUD's art looks like on a window's picture of the stacked layout
// (the top screen above the lower one, both at one whole scale, the lower
// screen filling the picture's bottom): a counter digit of the demo as the 2D
// engine draws it, looked for in a part of the top screen, and the lower
// screen cut out of a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "hosting/types.h"
#include "tests/support/window_shot.h"

// The demo's digit `d` as the 2D engine draws its sprite from the HUD's
// characters and palette: `width` x `height` colours (0x00RRGGBB), and
// `opaque` marking the texels the sprite covers.
struct DrawnSprite {
    int width = 0, height = 0;
    std::vector<std::uint32_t> colours;
    std::vector<bool> opaque;
};
DrawnSprite hud_digit_as_drawn(u32 d);

// Where in the top screen's box [x0, x1) x [y0, y1) (console pixels) the
// sprite shows with every covered texel's colour: true and its top-left.
bool sprite_shown_in(const WindowShot& shot, const DrawnSprite& sprite, int x0, int y0, int x1, int y1, int* at_x,
                     int* at_y);

// The lower screen's part of the picture (empty when the picture is not of
// the stacked layout).
WindowShot lower_screen_of(const WindowShot& shot);
