// The host picture's geometry: the render scale and the picture size for the
// chosen aspect.
#pragma once

// Sets the render scale, the default size, the picture size and whether the
// picture is wide from an aspect (0 or less: the console's 4:3 shape) and a scale.
void render_set_scale_and_aspect(double aspect, int scale);
int ppu_get_render_scale();
// The size at render scale 0 for the current aspect.
int render_picture_width();
int render_picture_height();
// The current picture size (read directly by the 2D engines, layout and presentation).
extern int picture_width;
extern int picture_height;
