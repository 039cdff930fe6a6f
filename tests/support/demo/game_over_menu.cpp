// The game over menu's lower screen: the two plates its rows are drawn on
// (the sub BG1 map, member 1 of the 2D archive), the backdrop behind them
// (the sub BG2 map, file 552). The plates' tiles are among the lower-screen
// characters (demo_plates.h), their colours in the lower screen's palette
// (file 0x9807, demo/lower_screen.cpp). The rows lie where the scene's row offsets
// (scenes.cpp) put them: tile rows 7-10 and 13-16, four map rows each,
// columns 1-30, the touch bands y 56-87 and 104-135.
//
// The plates take palette 1 (palette 2 when lit), the backdrop palette 3.
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_plates.h"
#include "tests/support/demo_set.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u32 kFirstRows[2] = {7, 13};
constexpr u32 kPlateRows = 4, kLeft = 1, kRight = 30;
constexpr u32 kPlatePalette = 1, kBackdropPalette = 3;

void put_entry(Bytes& map, u32 x, u32 y, u32 entry) {
    map[2 * (32 * y + x)] = static_cast<u8>(entry);
    map[2 * (32 * y + x) + 1] = static_cast<u8>(entry >> 8);
}

Bytes plate_map() {
    using namespace demo_plates;
    Bytes d(2 * 32 * 32, 0);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x) put_entry(d, x, y, kBlank);
    for (u32 top : kFirstRows)
        for (u32 r = 0; r < kPlateRows; ++r)
            for (u32 x = kLeft; x <= kRight; ++x) {
                const u32 row = r == 0 ? 0 : r == kPlateRows - 1 ? 2 : 1;
                const u32 column = x == kLeft ? 0 : x == kRight ? 2 : 1;
                put_entry(d, x, top + r, (kTopLeft + 3 * row + column) | kPlatePalette << 12);
            }
    return d;
}

// Diagonal bands of the backdrop's two tiles over the whole screen.
Bytes backdrop_map() {
    Bytes d(2 * 32 * 32, 0);
    for (u32 y = 0; y < 24; ++y)
        for (u32 x = 0; x < 32; ++x) {
            const u32 tile = (x + y) / 2 % 2 ? demo_plates::kBackdropB : demo_plates::kBackdropA;
            put_entry(d, x, y, tile | kBackdropPalette << 12);
        }
    return d;
}

}  // namespace

void demo_tables_game_over_menu(DemoSet& set) {
    set.archive_member("ARCHIVE/c2d.narc", 1, lz77_compress(plate_map()));
    set.file_at_id(552, "game_over_backdrop.map", lz77_compress(backdrop_map()));
}
