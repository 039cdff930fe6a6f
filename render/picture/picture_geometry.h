// render/picture: the host picture's geometry (render scale, aspect, where the
// 3D picture sits), and picture files: the one decoder every reader of a
// picture file shares and the PNG writer (picture_file.h). Calls render/gx and
// hosting. Its presentation is render/present.
//
// The host picture's geometry: the render scale, the picture size for the
// chosen aspect, and where the 3D picture sits inside it.
//
// The host picture is one fixed block of 1368 x 768 pixels (0xAARRGGBB) in rows
// of PICTURE_STRIDE pixels whatever the current size; only the top-left
// picture_width x picture_height pixels are meaningful. The 3D engine's own
// buffers have the same shape, so one index names the same pixel in all of them.
#pragma once

#include "hosting/types.h"

inline constexpr int PICTURE_STRIDE = 1368;
inline constexpr int PICTURE_MAX_ROWS = 768;

// Sets the render scale, the default size, the picture size and whether the
// picture is wide from an aspect (width over height; 0 or less: the console's
// 4:3 shape at the classic sizes) and a scale (clamped to 0..4).
void render_set_scale_and_aspect(double aspect, int scale);
int ppu_get_render_scale();
// The size at render scale 0 for the current aspect.
int render_picture_width();
int render_picture_height();
// The current picture size (read directly by the 2D engines, layout and
// presentation) and whether it is any shape other than exactly 4:3.
extern int picture_width;
extern int picture_height;
extern bool picture_is_wide;

// The console-aspect field: the 3D picture keeps the console's 4:3 shape,
// centred, inside a wider picture. Set by each scene boot.
void ppu_set_qv_aspect(bool flag);
bool ppu_qv_aspect();

// The 3D picture inside the host picture: height, width and left offset (its
// top is always row 0).
int ppu_3d_height();
int ppu_3d_width();
int ppu_3d_left();

// A console BGR555 colour (red in bits 0-4; bit 15 ignored) as a host pixel,
// each channel c widened to (c << 3) | (c >> 2), alpha 0xFF.
inline u32 qv_color_to_host(u16 colour) {
    u32 r = colour & 31u, g = (colour >> 5) & 31u, b = (colour >> 10) & 31u;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | r << 16 | g << 8 | b;
}
