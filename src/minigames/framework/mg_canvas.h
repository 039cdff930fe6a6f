// The minigames' canvas: a 4-bit background used as a paint surface, 256
// pixels wide, of 16-colour 8 x 8 tiles 32 to a row (tile (y / 8) x 32 + x / 8,
// 4 bytes a tile row, 4 bits a pixel). The brush paints a square of one
// colour; the line walks the brush from one point to another. Game thread.
#pragma once

#include "hosting/types.h"

// Where one brush stroke lands: the character memory (console addresses) of
// the canvas layer on the sub engine (the touch screen, rows 0..191) and on
// the main engine (the top screen, rows -(gap + 192)..-(gap + 1), painted at
// row y + gap + 192, only with `top`); 0 for none.
struct MgCanvasTarget {
    u32 subChars;
    u32 mainChars;
    bool top;
    s32 gap;
};

// Paints a size x size square of colour (low 4 bits) whose top-left corner is
// (x - size / 2, y - size / 2). Pixels outside x 0..255 and rows of neither
// screen are skipped; each pixel is a read, modify and write of one 32-bit
// tile row.
void mg_canvas_brush(const MgCanvasTarget& target, s32 x, s32 y, u32 colour, s32 size);

// The points of a line from (x0, y0) to (x1, y1), the first included: one step
// along the longer axis a point, the error term starting at half the longer
// distance. Equal ends give one point.
template <class Plot> void mg_line_walk(s32 x0, s32 y0, s32 x1, s32 y1, Plot&& plot) {
    const s32 dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const s32 sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    s32 x = x0, y = y0;
    plot(x, y);
    if (dx >= dy) {
        s32 err = dx / 2;
        for (s32 i = 0; i < dx; ++i) {
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
            plot(x, y);
        }
    } else {
        s32 err = dy / 2;
        for (s32 i = 0; i < dy; ++i) {
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
            plot(x, y);
        }
    }
}
