// The demo's HUD art as the level's sprites read it (2D mapping, 32 tiles a
// row): every icon's tiles lie in its bank and no two icons share a tile;
// each icon draws a shape (neither a speck nor a full block) of several
// colours, and no two digits look alike.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/hud_icons.h"

namespace {

struct Icon {
    const char* name;
    u32 tile;
    int width, height;
};

constexpr int kRow = 32;

std::vector<Icon> icons() {
    using namespace hud_icons;
    std::vector<Icon> out = {{"times", kTimesTile, 8, 8},           {"coin", kCoinTile, 16, 16},
                             {"power star", kPowerStarTile, 16, 16}, {"silver star", kSilverStarTile, 16, 16},
                             {"red coin", kRedCoinTile, 16, 16},     {"minute mark", kMinuteMarkTile, 8, 8},
                             {"second mark", kSecondMarkTile, 8, 8}, {"clock", kClockTile, 16, 16}};
    static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (u32 d = 0; d < 10; ++d) out.push_back({digits[d], digit_entry(d).tile, 8, 16});
    static const char* const faces[kLifeIcons] = {"face 0", "face 1", "face 2", "face 3"};
    for (u32 c = 0; c < kLifeIcons; ++c) out.push_back({faces[c], kLifeIconTile + 2 * c, 16, 16});
    return out;
}

// The icon's tiles as the 2D mapping lays them out.
std::vector<u32> tiles_of(const Icon& icon) {
    std::vector<u32> t;
    for (int y = 0; y < icon.height / 8; ++y)
        for (int x = 0; x < icon.width / 8; ++x) t.push_back(icon.tile + static_cast<u32>(x + kRow * y));
    return t;
}

// The icon's pixels (colour indices) from the two banks.
std::vector<int> pixels_of(const Icon& icon) {
    const std::vector<u8> first = hud_icons::first_bank(), second = hud_icons::second_bank();
    std::vector<int> p;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            const u32 tile = icon.tile + static_cast<u32>(x / 8 + kRow * (y / 8));
            const std::vector<u8>& bank = tile < 256 ? first : second;
            const u8 byte = bank.at(32 * (tile % 256) + 4 * static_cast<u32>(y % 8) + static_cast<u32>(x % 8) / 2);
            p.push_back((x & 1) ? byte >> 4 : byte & 15);
        }
    return p;
}

TEST(HudIcons, EveryIconLiesInItsBankAndNoTwoShareATile) {
    std::set<u32> taken;
    for (const Icon& icon : icons()) {
        SCOPED_TRACE(icon.name);
        const bool first_bank = icon.tile < 256;
        for (u32 t : tiles_of(icon)) {
            EXPECT_EQ(t < 256, first_bank) << "tile " << t << " runs into the other bank";
            EXPECT_LT(t, 512u);
            EXPECT_TRUE(taken.insert(t).second) << "tile " << t << " is another icon's";
        }
    }
}

TEST(HudIcons, EachIconDrawsAShapeOfSeveralColours) {
    for (const Icon& icon : icons()) {
        SCOPED_TRACE(icon.name);
        const std::vector<int> p = pixels_of(icon);
        std::set<int> colours;
        int covered = 0;
        for (int v : p)
            if (v) {
                colours.insert(v);
                ++covered;
            }
        EXPECT_GE(colours.size(), 2u) << "an edge and a fill at least";
        EXPECT_GE(covered, icon.width * icon.height / 10);
        EXPECT_LE(covered, icon.width * icon.height * 9 / 10) << "a block, not a shape";
    }
}

TEST(HudIcons, NoTwoDigitsLookAlike) {
    std::set<std::vector<int>> seen;
    for (u32 d = 0; d < 10; ++d) {
        const hud_icons::DigitEntry e = hud_icons::digit_entry(d);
        EXPECT_TRUE(seen.insert(pixels_of({"digit", e.tile, 8, 16})).second) << d;
    }
}

}  // namespace
