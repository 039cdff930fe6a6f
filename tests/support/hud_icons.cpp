// The HUD's icons drawn pixel by pixel into 4-bit tiles.
#include "tests/support/hud_icons.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/support/demo_art.h"
#include "tests/support/demo_font.h"

namespace hud_icons {
namespace {

// The palette row's colours by role.
enum Ink : u8 { kClear, kEdge, kWhite, kGold, kDarkGold, kLightGold, kRed, kDarkRed, kSkin, kBrown, kBlue,
                kLightGrey, kGrey, kYellow, kOrange, kShade };

constexpr u32 kTilesPerRow = 32;
constexpr u32 kBankTiles = 256;

// One icon's pixels, 16 x 16 at most, colour indices of the HUD's row.
struct Canvas {
    int w, h;
    std::array<u8, 256> px{};
    u8& at(int x, int y) { return px[static_cast<std::size_t>(y * 16 + x)]; }
    // Every pixel `colour_at` gives a colour (not kClear) takes it.
    template <typename ColourAt>
    void paint(ColourAt colour_at) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (const u8 v = colour_at(x, y); v != kClear) at(x, y) = v;
    }
    // Two matching upright strokes, in columns `left` and `right` from row
    // `top` to row `bottom`.
    void strokes(int left, int right, int top, int bottom, u8 colour) {
        for (int y = top; y <= bottom; ++y) at(left, y) = at(right, y) = colour;
    }
    u8 get(int x, int y) const {
        return x < 0 || y < 0 || x >= w || y >= h ? kClear : px[static_cast<std::size_t>(y * 16 + x)];
    }
    // Every clear pixel next to a coloured one (the eight neighbours) becomes
    // the edge colour.
    void outline() {
        Canvas before = *this;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (before.get(x, y) != kClear) continue;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) near = near || before.get(x + dx, y + dy) != kClear;
                if (near) at(x, y) = kEdge;
            }
    }
};

// Writes the canvas into `bank` at `tile` (within the bank) as the 2D
// mapping lays a sprite out: its rows of tiles 32 tiles apart.
void place(std::vector<u8>& bank, u32 tile, const Canvas& c) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const u32 t = tile + static_cast<u32>(x / 8) + static_cast<u32>(y / 8) * kTilesPerRow;
            if (t >= kBankTiles) return;
            u8& byte = bank[32 * t + static_cast<u32>(y % 8) * 4 + static_cast<u32>(x % 8) / 2];
            const u8 v = c.get(x, y);
            byte = (x & 1) ? static_cast<u8>((byte & 0x0F) | v << 4) : static_cast<u8>((byte & 0xF0) | v);
        }
}

// A digit in the demo font's shape: 5 x 7, each row twice, white fading to
// grey at its foot, one pixel in from the cell's edges and edged in black.
Canvas digit(u32 d) {
    Canvas c{8, 16};
    const auto shape = demo_font::shape(d);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 5; ++x)
            if (shape[static_cast<std::size_t>(y / 2)] >> (4 - x) & 1) c.at(x + 1, y + 1) = y < 9 ? kWhite : kLightGrey;
    c.outline();
    return c;
}

// The multiplication sign: two crossing strokes.
Canvas times() {
    Canvas c{8, 8};
    for (int i = 1; i <= 6; ++i) {
        c.at(i, i) = kWhite;
        c.at(7 - i, i) = kWhite;
    }
    c.outline();
    return c;
}

double distance(int x, int y) { return std::hypot(x - 7.5, y - 7.5); }

// A coin: a disc with a darker rim, a slot down its face and a glint.
Canvas coin(u8 face, u8 rim, u8 glint) {
    Canvas c{16, 16};
    c.paint([&](int x, int y) {
        const double r = distance(x, y);
        return r > 7.0 ? u8{kClear} : r > 5.6 ? rim : face;
    });
    for (int y = 4; y <= 11; ++y) c.at(8, y) = rim;
    c.at(5, 4) = glint;
    c.at(5, 5) = glint;
    c.at(4, 6) = glint;
    c.paint([](int x, int y) { return distance(x, y) > 7.0 && distance(x, y) <= 7.9 ? u8{kEdge} : u8{kClear}; });
    return c;
}

// Whether (x, y) lies in a five-pointed star of radius `outer` centred in
// the 16 x 16 cell, one point straight up: the ten corners, points and
// hollows by turns, and the even-odd test against its edges.
bool in_star(double x, double y, double outer) {
    const double pi = 3.14159265358979;
    double cx[10], cy[10];
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? outer * 0.45 : outer, a = i * pi / 5;
        cx[i] = 7.5 + r * std::sin(a);
        cy[i] = 8.3 - r * std::cos(a);
    }
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((cy[i] > y) != (cy[j] > y) && x < (cx[j] - cx[i]) * (y - cy[i]) / (cy[j] - cy[i]) + cx[i]) inside = !inside;
    return inside;
}

Canvas star(u8 face, u8 rim, u8 eyes) {
    Canvas c{16, 16};
    c.paint([&](int x, int y) { return !in_star(x, y, 7.6) ? u8{kClear} : in_star(x, y, 5.6) ? face : rim; });
    c.strokes(6, 9, 7, 9, eyes);
    c.outline();
    return c;
}

// The Player's face: a red cap with a white badge over a round face of skin,
// dark eyes, a large nose and a brown moustache, brown hair at the sides.
Canvas face() {
    Canvas c{16, 16};
    c.paint([](int x, int y) { return std::hypot(x - 7.5, (y - 9.0) * 1.1) <= 6.2 ? u8{kSkin} : u8{kClear}; });
    // The cap: a dome over the upper half and its peak across the brow.
    for (int y = 1; y <= 6; ++y)
        for (int x = 1; x < 15; ++x)
            if (std::hypot(x - 7.5, (y - 6.5) * 1.25) <= 7.0) c.at(x, y) = kRed;
    for (int x = 2; x <= 13; ++x) c.at(x, 6) = kDarkRed;
    for (int y = 2; y <= 4; ++y)
        for (int x = 6; x <= 9; ++x) c.at(x, y) = kWhite;
    c.at(7, 3) = kRed;
    c.at(8, 3) = kRed;
    // Hair at the sides, the eyes, the nose and the moustache.
    c.strokes(2, 13, 7, 10, kBrown);
    c.strokes(6, 9, 7, 8, kBlue);
    for (int y = 9; y <= 10; ++y)
        for (int x = 7; x <= 8; ++x) c.at(x, y) = kShade;
    for (int x = 4; x <= 11; ++x) c.at(x, 11) = kBrown;
    for (int x = 5; x <= 10; ++x) c.at(x, 12) = kBrown;
    c.outline();
    return c;
}

// The timer's clock: a white face, its rim and two hands.
Canvas clock() {
    Canvas c{16, 16};
    c.paint([](int x, int y) {
        const double r = distance(x, y);
        return r > 6.4 ? u8{kClear} : r > 5.2 ? u8{kGrey} : u8{kWhite};
    });
    for (int y = 3; y <= 8; ++y) c.at(7, y) = kEdge;
    for (int x = 8; x <= 11; ++x) c.at(x, 8) = kEdge;
    c.outline();
    return c;
}

// The minute mark (one stroke) and the second mark (two).
Canvas mark(int strokes) {
    Canvas c{8, 8};
    for (int s = 0; s < strokes; ++s)
        for (int y = 1; y <= 3; ++y) c.at(2 + 3 * s, y) = kWhite;
    c.outline();
    return c;
}

// A bank of solid tiles whose first two rows, the icons' own, are clear.
std::vector<u8> icon_bank() {
    std::vector<u8> bank = demo_art::solid_tiles(kBankTiles);
    std::fill(bank.begin(), bank.begin() + 32 * 2 * kTilesPerRow, u8{0});
    return bank;
}

}  // namespace

std::vector<u8> first_bank() {
    std::vector<u8> bank = icon_bank();
    place(bank, kTimesTile, times());
    place(bank, kCoinTile, coin(kGold, kDarkGold, kLightGold));
    place(bank, kPowerStarTile, star(kYellow, kOrange, kEdge));
    place(bank, kSilverStarTile, star(kLightGrey, kGrey, kEdge));
    place(bank, kRedCoinTile, coin(kRed, kDarkRed, kWhite));
    place(bank, kMinuteMarkTile, mark(1));
    place(bank, kSecondMarkTile, mark(2));
    place(bank, kClockTile, clock());
    return bank;
}

std::vector<u8> second_bank() {
    std::vector<u8> bank = icon_bank();
    for (u32 d = 0; d < 10; ++d) place(bank, kDigitTile - kBankTiles + d, digit(d));
    for (u32 i = 0; i < kLifeIcons; ++i) place(bank, kLifeIconTile - kBankTiles + 2 * i, face());
    return bank;
}

std::vector<u8> palette_row() {
    using demo_art::rgb;
    const u16 colours[16] = {
        rgb(0, 0, 0),     rgb(2, 2, 3),     rgb(31, 31, 31), rgb(31, 25, 3),  rgb(21, 13, 1),  rgb(31, 31, 17),
        rgb(29, 4, 4),    rgb(17, 1, 2),    rgb(31, 23, 17), rgb(13, 7, 2),   rgb(5, 9, 27),   rgb(24, 24, 26),
        rgb(14, 14, 17),  rgb(31, 29, 5),   rgb(30, 17, 3),  rgb(27, 17, 12),
    };
    std::vector<u8> row(32);
    for (int i = 0; i < 16; ++i) {
        row[static_cast<std::size_t>(2 * i)] = static_cast<u8>(colours[i]);
        row[static_cast<std::size_t>(2 * i + 1)] = static_cast<u8>(colours[i] >> 8);
    }
    return row;
}

}  // namespace hud_icons
