// Drawing one menu page onto a canvas: the backdrop or a gradient, the panel,
// the title or logo, the item boxes and labels, the save-slot cards, the
// binding grid, the colour sliders, the hint, status and footer lines; and the
// start-up menu's frame around it. Every size is a fraction of the canvas.
//
// Start and stop: none. State: the selection bar's glide (the previous
// frame's page, height and bar position), main thread only. No registers are
// hooked.
#pragma once

#include "hosting/types.h"

struct MenuCanvas;
struct MenuState;

struct MenuRect {
    int x, y, w, h;
};

// The rectangle of item i of a page on a W x H canvas.
MenuRect menu_item_rect(int width, int height, int page, int item);
// The text scale of a canvas: max(1, min(W / 384, H / 256)).
int menu_text_scale(int width, int height);

// Paints the page; `message` replaces the items when not null; `backdrop`
// (may be null) is a picture of the given size and row length (0: its width).
void menu_draw_page(const MenuCanvas& canvas, const MenuState& state, const char* message, const u32* backdrop,
                    int backdrop_width, int backdrop_height, int backdrop_stride);
// The start-up menu's frame: a canvas over the host picture `picture` (rows
// of 1368) at the current picture size, the page with the backdrop's latest
// picture and, on the lobby page, the chat box.
void menu_draw_frame(u32* picture, unsigned frame_counter, const char* message);
// Test hook: forgets the selection bar's glide.
void menu_draw_reset_for_test();
