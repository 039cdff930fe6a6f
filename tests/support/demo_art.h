// Plain 2D art for the demo cartridge's scenes and HUD: solid 4-bit tiles and
// rows of palette colours, each colour a hue of its own.
#pragma once

#include <vector>

#include "hosting/types.h"

namespace demo_art {

inline u16 rgb(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

// `tiles` 4-bit tiles: tile 0 clear, tile t solid in colour 1 + (t - 1) % 15.
inline std::vector<u8> solid_tiles(u32 tiles) {
    std::vector<u8> d(32 * tiles, 0);
    for (u32 t = 1; t < tiles; ++t) {
        const u8 c = static_cast<u8>(1 + (t - 1) % 15);
        for (u32 i = 0; i < 32; ++i) d[32 * t + i] = static_cast<u8>(c | c << 4);
    }
    return d;
}

// `rows` palettes of 16 colours: colour 0 a dark backdrop, colours 1-15 hues
// of their own, each row a little darker or bluer than the last.
inline std::vector<u8> palettes(u32 rows) {
    std::vector<u8> d(32 * rows, 0);
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < 16; ++c) {
            const u32 red = c == 0 ? 2 : (c * 7 + r * 3) % 32, green = c == 0 ? 3 : (c * 13 + r * 5) % 32;
            const u32 blue = c == 0 ? 8 : (c * 5 + 12 + r * 7) % 32;
            const u16 v = rgb(red, green, blue);
            d[2 * (16 * r + c)] = static_cast<u8>(v);
            d[2 * (16 * r + c) + 1] = static_cast<u8>(v >> 8);
        }
    return d;
}

}  // namespace demo_art
