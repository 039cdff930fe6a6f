/*
 * Turns HUD tiles into the picture a window should show and finds that picture in a screenshot.
 * The digit drawer runs a sprite entry through the renderer's own geometry and row functions, so
 * the expected colours come from the same path as the program's. The search and the lower-screen
 * cut both take their scale from one helper and measure from the picture's bottom edge.
 */
#include "tests/support/hud_pictures.h"

#include "render/picture/picture_geometry.h"
#include "render/twod/twod.h"
#include "tests/support/hud_icons.h"

namespace {

constexpr int kScreenWidth = 256, kScreenHeight = 192;
// The level's sprite mapping: 2D (DISPCNT bit 4 clear), tiles of 32 bytes.
constexpr u32 kLevelObjMapping = 0;

// The whole scale comes from the width alone, and 0 stands for a picture too small or whose pixel
// count does not match its size. Extra height is allowed: 512 x 800 gives scale 2, with 32 rows
// above the screens.
int scale_of(const WindowShot& shot) {
    const int s = shot.width / kScreenWidth;
    if (s < 1 || shot.height < 2 * kScreenHeight * s ||
        shot.pixels.size() != static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height))
        return 0;
    return s;
}

}  // namespace

DrawnSprite hud_digit_as_drawn(u32 d) {
    std::vector<u8> tiles = hud_icons::first_bank();
    const std::vector<u8> second = hud_icons::second_bank();
    tiles.insert(tiles.end(), second.begin(), second.end());
    tiles.resize(32 * 1024, 0);  // the sprite tiles' whole 32 KiB
    const std::vector<u8> row = hud_icons::palette_row();
    const hud_icons::DigitEntry e = hud_icons::digit_entry(d);
    const u16 a0 = static_cast<u16>((static_cast<u32>(e.y) & 0xFF) | e.shape << 14);
    const u16 a1 = static_cast<u16>((static_cast<u32>(e.x) & 0x1FF) | e.size << 14);
    const u16 a2 = static_cast<u16>(e.tile | hud_icons::kHudPalette << 12);
    const u8 oam[1024] = {};
    ObjGeometry g;
    DrawnSprite out;
    // A sprite wider than 64 would overrun the row buffer below; the result then keeps width 0,
    // which the search treats as not found.
    if (!obj_geometry(oam, a0, a1, &g) || g.w > 64) return out;
    out.width = g.w;
    out.height = g.h;
    out.colours.assign(static_cast<std::size_t>(g.w * g.h), 0);
    out.opaque.assign(static_cast<std::size_t>(g.w * g.h), false);
    for (int i = 0; i < g.h; ++i) {
        int indices[64] = {};
        obj_row_indices(tiles.data(), kLevelObjMapping, a0, a1, a2, g, i, 0, g.w, indices);
        for (int j = 0; j < g.w; ++j) {
            const int index = indices[j] - static_cast<int>(16 * hud_icons::kHudPalette);
            // Index 0 is a texel the sprite leaves clear, so it stays non-opaque and is never
            // compared.
            if (indices[j] == 0 || index < 0 || index >= 16) continue;
            const u16 colour = static_cast<u16>(row[2 * index] | row[2 * index + 1] << 8);
            out.colours[static_cast<std::size_t>(i * g.w + j)] = qv_color_to_host(colour) & 0xFFFFFF;
            out.opaque[static_cast<std::size_t>(i * g.w + j)] = true;
        }
    }
    return out;
}

bool sprite_shown_in(const WindowShot& shot, const DrawnSprite& sprite, int x0, int y0, int x1, int y1, int* at_x,
                     int* at_y) {
    const int s = scale_of(shot);
    if (!s || sprite.width == 0) return false;
    const int top = shot.height - 2 * kScreenHeight * s;
    auto shows = [&](int x, int y) {
        for (int i = 0; i < sprite.height; ++i)
            for (int j = 0; j < sprite.width; ++j) {
                const std::size_t t = static_cast<std::size_t>(i * sprite.width + j);
                if (!sprite.opaque[t]) continue;
                // Samples the middle of each scaled pixel: at scale 3, console column 10 is read
                // at client column 31.
                const int px = (x + j) * s + s / 2, py = top + (y + i) * s + s / 2;
                if (px >= shot.width || py >= shot.height) return false;
                if ((shot.pixels[static_cast<std::size_t>(py) * shot.width + px] & 0xFFFFFF) != sprite.colours[t]) return false;
            }
        return true;
    };
    // Rows run first, so the topmost match wins, then the leftmost. The sprite must fit wholly
    // inside the box and the top screen; the outputs are written only on a match.
    for (int y = y0; y + sprite.height <= y1 && y + sprite.height <= kScreenHeight; ++y)
        for (int x = x0; x + sprite.width <= x1 && x + sprite.width <= kScreenWidth; ++x)
            if (x >= 0 && y >= 0 && shows(x, y)) {
                *at_x = x;
                *at_y = y;
                return true;
            }
    return false;
}

WindowShot lower_screen_of(const WindowShot& shot) {
    WindowShot out;
    const int s = scale_of(shot);
    if (!s) return out;
    out.width = shot.width;
    out.height = kScreenHeight * s;
    // The lower screen is the last 192 * s rows, so everything from this offset to the end belongs
    // to it.
    const std::size_t from = static_cast<std::size_t>(shot.height - out.height) * shot.width;
    out.pixels.assign(shot.pixels.begin() + static_cast<std::ptrdiff_t>(from), shot.pixels.end());
    return out;
}
