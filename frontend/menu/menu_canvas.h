// The menu's drawing target and its primitives: text in one of three fonts
// (a menu theme's bitmap font, an anti-aliased system font rendered once per
// scale into an atlas, or the 8 x 8 bitmap font), text width, rounded filled
// boxes, darkened boxes, theme pictures as nine-part frames, centred text and
// the one-pixel blend.
//
// Start: the system-font atlases are built on first use, one per text scale
// 1..8, and kept for the process. Stop: none. State: the atlases and the
// embedded picture, process statics, main thread only. No registers are hooked.
#pragma once

#include <vector>

#include "hosting/types.h"

struct MenuTheme;

using MenuTextDraw = void (*)(u32* pixels, int width, int height, int stride, int x, int y, const char* text,
                              u32 colour, int scale);
using MenuTextWidth = int (*)(const char* text, int scale);

struct MenuCanvas {
    u32* pixels;
    s32 width, height;
    s32 stride;
    const u8* font8;
    MenuTextDraw text_draw;
    MenuTextWidth text_width;
    const u32* picture;
    s32 picture_width, picture_height;
    const MenuTheme* theme;
};

// The 8 x 8 font: 8 bytes per character 32..126, one byte a row, MSB leftmost.
extern const u8 kMenuFont8[95 * 8];

// Sets the font callbacks, the theme and the embedded picture of a canvas
// whose pixels, size and stride are already set.
void menu_canvas_init(MenuCanvas& canvas);

void menu_canvas_text(const MenuCanvas& c, int x, int y, const char* text, u32 colour, int scale);
int menu_canvas_text_width(const MenuCanvas& c, const char* text, int scale);
void menu_canvas_panel(const MenuCanvas& c, int x, int y, int w, int h, int radius, u32 rgb, int alpha);
void menu_canvas_dim(const MenuCanvas& c, int x, int y, int w, int h, int alpha);
// A theme picture (32-bit pixels, width, height) as a nine-part frame.
void menu_canvas_frame(const MenuCanvas& c, const u32* picture, int picture_w, int picture_h, int x, int y, int w,
                       int h);
// Text centred in the page panel (with its shadow when no theme is active).
void menu_canvas_centred(const MenuCanvas& c, int page, int y, const char* text, u32 colour, int scale);
u32 menu_blend(u32 src, u32 dst);

// The system font atlas of a scale (clamped to 1..8); the atlas is empty
// (no pixels) when no font could be loaded.
struct FontAtlas {
    int cell_height = 0;
    int cell_width = 0;
    int advance[95] = {};
    std::vector<u32>* pixels = nullptr;  // cell_height rows of 95 x cell_width
};
const FontAtlas& gdi_font_atlas(int scale);
void gdi_font_draw_text(u32* pixels, int width, int height, int stride, int x, int y, const char* text, u32 colour,
                        int scale);
int gdi_font_text_width(const char* text, int scale);
// The system font's glyphs drawn into a bare host picture (rows of 1368,
// clipped to the current picture size) with a fixed pen of 6 x scale; returns
// 6 x scale x length.
int menu_font_draw_text(u32* picture, int x, int y, const char* text, u32 colour, int scale);
// The same into a picture of picture_width x picture_height pixels whose rows
// lie `stride` pixels apart (the top screen's place in the stacked image).
int menu_font_draw_text(u32* picture, int stride, int x, int y, const char* text, u32 colour, int scale);
// The same into a picture of its own size: width x height pixels whose rows
// lie `stride` pixels apart (at least `width`), clipped to it.
int menu_font_draw_text_clipped(u32* picture, int width, int height, int stride, int x, int y, const char* text,
                                u32 colour, int scale);

// Test hook: the embedded menu picture the canvases carry (null: none).
void menu_picture_set_for_test(const u32* pixels, int width, int height);
