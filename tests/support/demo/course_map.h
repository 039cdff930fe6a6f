// The course map's colours. The map is drawn in 256 colours; its palette
// file fills the extended palette, but without extended palettes the sub
// engine takes a 256-colour background's colours from its own background
// palette, which the level's lower-screen palette fills. So the map's
// colours take indices of their own from 64 (rows 4 and 5 of that palette,
// which nothing else of the level's lower screen uses), and both palettes
// hold them there.
#pragma once

#include <vector>

#include "tests/support/demo_art.h"

namespace course_map {

inline constexpr u32 kFirstColour = 64;

// The colours by role, in index order from kFirstColour.
enum Colour : u8 {
    kGrass,
    kGrassDark,
    kGrassEdge,
    kPit,
    kStep1,
    kStep2,
    kStep3,
    kRampHigh,
    kRampLow,
    kWall,
    kCoin,
    kRedCoin,
    kBlock,
    kSign,
    kBomb,
    kStar,
    kStarEdge,
    kColours
};

inline std::vector<u16> colours() {
    using demo_art::rgb;
    return {rgb(8, 20, 6),   rgb(6, 16, 5),  rgb(3, 9, 3),   rgb(6, 3, 2),   rgb(22, 19, 11), rgb(25, 22, 14),
            rgb(28, 25, 17), rgb(24, 21, 12), rgb(14, 17, 8), rgb(17, 17, 19), rgb(31, 26, 4), rgb(29, 5, 5),
            rgb(30, 22, 3),  rgb(16, 10, 4), rgb(4, 4, 6),   rgb(31, 30, 10), rgb(28, 16, 2)};
}

// Writes the colours into a palette's bytes at their indices.
inline void put_colours(std::vector<u8>& palette) {
    const std::vector<u16> c = colours();
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::size_t at = 2 * (kFirstColour + i);
        if (at + 1 >= palette.size()) return;
        palette[at] = static_cast<u8>(c[i]);
        palette[at + 1] = static_cast<u8>(c[i] >> 8);
    }
}

}  // namespace course_map
