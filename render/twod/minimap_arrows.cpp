// The minimap's arrow sprites: while the improved minimap panel is live,
// engine A's sprites drawn with the arrow tiles in the lower part of the screen
// are captured instead of drawn, and redrawn by the screen composition just
// above the panel, spread over its width.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_services.h"

namespace {

// Holds one frame's arrow pixels in a screen-sized buffer with the box around them, and copies
// them enlarged into the picture. minimap_capture_begin empties the buffer, minimap_arrow_sprite
// tells whether a sprite belongs here, minimap_capture_pixel stores its pixels and
// minimap_arrows_draw reads them, in that order. The tile list is read from the game data at the
// first test that needs it. The baseline outlives a frame, so that a bouncing arrow's height can
// be measured against its lowest position.
struct Capture {
    u32 pixels[kQvCells] = {};
    int count = 0;
    int x0 = kQvWidth, x1 = -1, y0 = kQvHeight, y1 = -1;
    int prev_x0 = 0, prev_x1 = -1, prev_y0 = 0, prev_y1 = -1;
    int baseline = 0;
    bool baseline_set = false;
    bool tiles_read = false;
    int tile_count = 0;
    u16 tiles[16] = {};
};

Capture& cap() {
    static Capture* c = new Capture();
    return *c;
}

bool trace() {
    static const bool on = env_present("VORNAX_MINIMAP_TRACE");
    return on;
}

void read_tiles(Capture& c) {
    // Set first, so an empty table is not read again.
    c.tiles_read = true;
    const DataTable<const u16[4]> records = data_table<const u16[4]>("twod.minimap_arrow_sprite");
    const u32 n = std::min<u32>(records.count, 16);
    for (u32 i = 0; i < n; ++i) {
        if (records[i][1] == 0xFFFF) break;
        const u16 tile = records[i][2] & 0x3FF;
        if (!tile || c.tile_count >= 16) continue;
        if (std::find(c.tiles, c.tiles + c.tile_count, tile) == c.tiles + c.tile_count) c.tiles[c.tile_count++] = tile;
    }
    if (trace()) {
        std::fprintf(stderr, "[mmtrace] bouncing-arrow tiles (%d):", c.tile_count);
        for (int i = 0; i < c.tile_count; ++i) std::fprintf(stderr, " %u", c.tiles[i]);
        std::fprintf(stderr, "\n");
    }
}

}  // namespace

void minimap_capture_begin() {
    Capture& c = cap();
    // Clears just the old box, so this has to come before the box is reset.
    if (c.count > 0)
        for (int y = c.y0; y <= c.y1; ++y)
            std::memset(c.pixels + y * kQvWidth + c.x0, 0, static_cast<std::size_t>(c.x1 - c.x0 + 1) * sizeof(u32));
    c.count = 0;
    // An inverted box is empty: the first pixel's min and max set all four sides.
    c.x0 = kQvWidth;
    c.x1 = -1;
    c.y0 = kQvHeight;
    c.y1 = -1;
}

bool minimap_arrow_sprite(u16 a2, int centre_y) {
    if (centre_y < 128 || !improved_minimap_live()) return false;
    Capture& c = cap();
    if (!c.tiles_read) read_tiles(c);
    const u16 tile = a2 & 0x3FF;
    return std::find(c.tiles, c.tiles + c.tile_count, tile) != c.tiles + c.tile_count;
}

void minimap_capture_pixel(int x, int y, u32 colour) {
    Capture& c = cap();
    // x and y must lie inside the screen; colour 0 counts as empty when drawing.
    c.pixels[y * kQvWidth + x] = colour;
    ++c.count;
    c.x0 = std::min(c.x0, x);
    c.x1 = std::max(c.x1, x);
    c.y0 = std::min(c.y0, y);
    c.y1 = std::max(c.y1, y);
}

void minimap_arrows_draw(u32* picture, int width, int height, int panel_x, int panel_y, int panel_width,
                         int panel_height) {
    Capture& c = cap();
    if (c.count == 0) {
        c.baseline_set = false;
        return;
    }
    if (!picture || width <= 0 || height <= 0 || panel_width <= 0 || panel_height <= 0) return;
    // Rows grow downwards, so the largest bottom row seen is the resting position. A draw with
    // nothing captured forgets it.
    if (!c.baseline_set || c.y1 > c.baseline) c.baseline = c.y1;
    c.baseline_set = true;
    const int s = std::max(picture_height / kQvHeight, 1);
    struct Run {
        int first, last;
    } runs[8];
    int n = 0;
    for (int x = c.x0; x <= c.x1 && n < 8; ++x) {
        bool any = false;
        for (int y = c.y0; y <= c.y1 && !any; ++y) any = c.pixels[y * kQvWidth + x] != 0;
        if (!any) continue;
        // A run of adjacent filled columns is one arrow; an empty column separates it from the
        // next.
        if (n && runs[n - 1].last == x - 1)
            runs[n - 1].last = x;
        else
            runs[n++] = {x, x};
    }
    // With baseline 190, y0 180, s 4 and panel_y 600, top is 556 and row 190 fills picture rows
    // 596..599, right above the panel. An arrow three rows higher is drawn 12 pixels higher.
    int top = panel_y - s + (c.y0 - c.baseline) * s;
    if (top < 0) top = 0;
    for (int k = 0; k < n; ++k) {
        const int centre = (runs[k].first + runs[k].last + 1) / 2;
        // One arrow goes to the middle; three over a width of 300 go to 0, 150 and 300.
        int anchor = panel_x + (n == 1 ? panel_width / 2 : k * panel_width / (n - 1));
        const int left = anchor + (runs[k].first - centre) * s;
        const int right = anchor + (runs[k].last + 1 - centre) * s;
        // Shifts an arrow that sticks out at one side back in, so a left of -6 moves the anchor
        // right by 6.
        if (left < 0) anchor -= left;
        else if (right > width) anchor -= right - width;
        if (trace())
            std::fprintf(stderr, "[mmtrace] arrow %d/%d qv x %d..%d centre %d -> host centre %d, rows %d..%d, scale %d\n",
                         k + 1, n, runs[k].first, runs[k].last, centre, anchor, c.y0, c.y1, s);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = runs[k].first; x <= runs[k].last; ++x) {
                const u32 p = c.pixels[y * kQvWidth + x];
                if (!p) continue;
                const int hx = anchor + (x - centre) * s, hy = top + (y - c.y0) * s;
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx) {
                        const int px = hx + dx, py = hy + dy;
                        if (px < 0 || py < 0 || px >= width || py >= height) continue;
                        picture[static_cast<std::size_t>(py) * PICTURE_STRIDE + px] = p;
                    }
            }
    }
}
