// The versus menu's lower-screen backdrop: the panels its states draw their
// icons and texts over. The scene puts the second half of the lower screen's
// background palette (288 bytes, palettes 7-15) from member 6 of the enemy
// archive, the BG3 characters from member 5 at 12 KiB past BG3's character
// base (tile 384 on) and BG3's map from member 7. The map is a header bar,
// four player panels, each framed and striped in a palette of its own, and a
// footer bar on a plain backdrop.
//
// The lineup the scene creates over it is demo/versus_lineup.cpp's.
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_set.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u32 kFirstTile = 384;  // where member 5 lands, in BG3's tiles
constexpr u32 kBackdrop = 1, kBar = 3, kFrame = 5, kFace = 2, kStripe = 6, kEdge = 8;

Bytes panel_map() {
    Bytes d(2 * 32 * 32, 0);
    auto put = [&](u32 x, u32 y, u32 tile, u32 palette) {
        const u32 entry = (kFirstTile + tile) | palette << 12;
        d[2 * (32 * y + x)] = static_cast<u8>(entry);
        d[2 * (32 * y + x) + 1] = static_cast<u8>(entry >> 8);
    };
    for (u32 y = 0; y < 24; ++y)
        for (u32 x = 0; x < 32; ++x) put(x, y, kBackdrop, 7);
    for (u32 x = 0; x < 32; ++x) {
        for (u32 y = 0; y < 3; ++y) put(x, y, y == 2 ? kEdge : kBar, 8);
        for (u32 y = 21; y < 24; ++y) put(x, y, y == 21 ? kEdge : kBar, 14);
    }
    // The four panels, two by two: columns 1-14 and 17-30, rows 4-11 and 13-20.
    for (u32 p = 0; p < 4; ++p) {
        const u32 left = p % 2 ? 17 : 1, top = p / 2 ? 13 : 4, palette = 9 + p;
        for (u32 y = top; y < top + 8; ++y)
            for (u32 x = left; x < left + 14; ++x) {
                const bool frame = y == top || y == top + 7 || x == left || x == left + 13;
                put(x, y, frame ? kFrame : ((x + y) / 2) % 2 ? kStripe : kFace, palette);
            }
    }
    return d;
}

}  // namespace

void demo_tables_versus_menu(DemoSet& set) {
    set.archive_member("ARCHIVE/en1.narc", 5, lz77_compress(demo_art::solid_tiles(16)));
    set.archive_member("ARCHIVE/en1.narc", 6, lz77_compress(demo_art::palettes(9)));
    set.archive_member("ARCHIVE/en1.narc", 7, lz77_compress(panel_map()));
}
