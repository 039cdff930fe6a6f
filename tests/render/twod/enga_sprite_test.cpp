// Engine A's sprites: every shape and size, the edges of the screen, flips,
// affine and double-size boxes, tile mapping, priorities against BGs and each
// other, semi-transparency and the OBJ window.
#include <cmath>
#include <random>

#include "tests/render/twod/compose_fixture.h"

namespace {

using namespace twodtest;

constexpr u32 kDispcnt = 0x04000000;
constexpr u32 kObjTiles = 0x06400000;
constexpr u32 kObjPalette = 0x05000200;

class EngineASprites : public ComposeTest {
protected:
    // Every sprite tile solid in index 1 (16 colours) or 3 (256 colours).
    void solid_tiles() {
        for (u32 a = kObjTiles; a < kObjTiles + 0x8000; ++a) w8(a, 0x11);
        w16(kObjPalette + 2, bgr(31, 31, 0));
        w16(kObjPalette + 2 * 0x11, bgr(31, 31, 0));
    }
    // The set of drawn console pixels, as the bounding box and the count.
    struct Box {
        int x0 = 999, y0 = 999, x1 = -1, y1 = -1, count = 0;
    };
    Box drawn() const {
        Box b;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                if (at(x, y) != kSentinel) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                    ++b.count;
                }
        return b;
    }
    void compose() {
        std::fill(picture.begin(), picture.end(), kSentinel);
        enga_compose_frame(picture.data());
    }
};

TEST_F(EngineASprites, EveryShapeAndSizeCoversItsBox) {
    solid_tiles();
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10);  // sprites, 1D mapping
    const int sizes[3][4][2] = {{{8, 8}, {16, 16}, {32, 32}, {64, 64}},
                                {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
                                {{8, 16}, {8, 32}, {16, 32}, {32, 64}}};
    for (int shape = 0; shape < 3; ++shape)
        for (int size = 0; size < 4; ++size) {
            oam(0, 5, static_cast<u16>(20 | shape << 14), static_cast<u16>(30 | size << 14), 0);
            compose();
            const Box b = drawn();
            const int w = sizes[shape][size][0], h = sizes[shape][size][1];
            EXPECT_EQ(b.x0, 30) << shape << "/" << size;
            EXPECT_EQ(b.y0, 20);
            EXPECT_EQ(b.x1, 30 + w - 1) << shape << "/" << size;
            EXPECT_EQ(b.y1, 20 + h - 1) << shape << "/" << size;
            EXPECT_EQ(b.count, w * h);
        }
    // Shape 3 and a disabled entry draw nothing.
    oam(0, 5, static_cast<u16>(20 | 3 << 14), 30, 0);
    compose();
    EXPECT_EQ(drawn().count, 0);
    oam(0, 5, 20 | 0x200, 30, 0);
    compose();
    EXPECT_EQ(drawn().count, 0);
}

TEST_F(EngineASprites, ScreenEdgesWrapTheCoordinates) {
    solid_tiles();
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10);
    struct Case {
        u16 a0, a1;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {250, 1u << 14 | 40, 40, 0, 55, 9},        // Y 250, 16 rows: from row -6
        {10, 1u << 14 | 500, 0, 10, 3, 25},        // X 500: from column -12
        {200, 1u << 14 | 40, 0, 0, 0, 0},          // Y 200 is below 256 - 16: it stays below the screen
        {185, 1u << 14 | 250, 250, 185, 255, 191},  // clipped at the right and the bottom
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        oam(0, 0, c.a0, c.a1, 0);
        compose();
        const Box b = drawn();
        if (c.a0 == 200) {
            EXPECT_EQ(b.count, 0);
            continue;
        }
        EXPECT_EQ(b.x0, c.x0) << i;
        EXPECT_EQ(b.y0, c.y0) << i;
        EXPECT_EQ(b.x1, c.x1) << i;
        EXPECT_EQ(b.y1, c.y1) << i;
    }
}

TEST_F(EngineASprites, FlipsAndTileMappings) {
    // A 16 x 16 16-colour sprite of four tiles whose texel (c, r) within the
    // sprite has index 1 + (c / 8) + 2 (r / 8) (tile quadrant) and, in tile 0,
    // index 5 at its texel (0, 0).
    for (u32 n = 1; n <= 5; ++n) w16(kObjPalette + 2 * n, bgr(n * 5, 0, 0));
    auto colour = [](u32 n) { return qv_color_to_host(bgr(n * 5, 0, 0)); };
    auto fill = [&](bool one_d) {
        std::memset(ptr(kObjTiles), 0, 0x8000);
        for (int q = 0; q < 4; ++q) {
            const u32 tile = one_d ? static_cast<u32>(q) : static_cast<u32>((q % 2) + (q / 2) * 32);
            tile4(kObjTiles, tile, [&](int c, int r) { return (q == 0 && c == 0 && r == 0) ? 5 : 1 + q; });
        }
    };
    struct Case {
        bool one_d;
        u16 flips;
        int x, y;
        u32 expected_index;
    };
    const Case cases[] = {
        {true, 0, 0, 0, 5},          {true, 0, 15, 0, 2},         {true, 0, 0, 15, 3},
        {true, 0x1000, 15, 0, 5},    {true, 0x2000, 0, 15, 5},    {true, 0x3000, 15, 15, 5},
        {false, 0, 0, 0, 5},         {false, 0, 8, 8, 4},         {false, 0x1000, 0, 8, 4},
    };
    for (const Case& c : cases) {
        fill(c.one_d);
        w32(kDispcnt, 0x10000 | 0x1000 | (c.one_d ? 0x10 : 0));
        oam(0, 0, 50, static_cast<u16>(1u << 14 | 60 | c.flips), 0);
        compose();
        EXPECT_EQ(at(60 + c.x, 50 + c.y), colour(c.expected_index))
            << (c.one_d ? "1D" : "2D") << " flips " << c.flips << " at " << c.x << "," << c.y;
    }
}

TEST_F(EngineASprites, TwoFiftySixColoursAndTheTileBoundary) {
    // A 256-colour 8 x 8 sprite whose tile number 2 at a 64-byte boundary
    // (DISPCNT bits 20-21 = 1) starts at 2 x 64 bytes.
    tile8(kObjTiles + 128, 0, [](int c, int) { return c == 0 ? 0 : 0x21; });
    w16(kObjPalette + 2 * 0x21, bgr(0, 31, 0));
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10 | 1u << 20);
    oam(0, 0, 0x2000 | 40, 40, 2);
    compose();
    EXPECT_EQ(at(40, 40), kSentinel) << "index 0 is transparent";
    EXPECT_EQ(at(41, 40), qv_color_to_host(bgr(0, 31, 0)));
    EXPECT_EQ(drawn().count, 7 * 8);
}

TEST_F(EngineASprites, AffineBoxesAndDoubleSize) {
    solid_tiles();
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10);
    // 32 x 32 affine double-size with the identity matrix: a 64 x 64 box at
    // (50, 40) whose middle 32 x 32 maps into the sprite.
    affine(0, 3, 256, 0, 0, 256);
    oam(0, 0, 0x300 | 40, static_cast<u16>(2u << 14 | 3u << 9 | 50), 0);
    compose();
    Box b = drawn();
    EXPECT_EQ(b.x0, 50 + 16);
    EXPECT_EQ(b.y0, 40 + 16);
    EXPECT_EQ(b.x1, 50 + 47);
    EXPECT_EQ(b.y1, 40 + 47);
    EXPECT_EQ(b.count, 32 * 32);
    // PA = PD = 2.0 on a 16 x 16 box: the sprite shows at half size, centred.
    affine(0, 3, 512, 0, 0, 512);
    oam(0, 0, 0x100 | 40, static_cast<u16>(1u << 14 | 3u << 9 | 50), 0);
    compose();
    b = drawn();
    EXPECT_EQ(b.x0, 54);
    EXPECT_EQ(b.x1, 61);
    EXPECT_EQ(b.y0, 44);
    EXPECT_EQ(b.y1, 51);
    // Affine entries ignore bit 9 as "disabled" and read bits 12-13 as the group.
    affine(0, 3, 0, 0, 0, 0);
    affine(0, 0, 256, 0, 0, 256);
    oam(0, 0, 0x100 | 40, static_cast<u16>(1u << 14 | 50), 0);
    compose();
    EXPECT_EQ(drawn().count, 256);
}

TEST_F(EngineASprites, PrioritiesAgainstBackgroundsAndEachOther) {
    solid_tiles();
    w16(kObjPalette + 4, bgr(0, 0, 31));
    for (u32 t = 40; t < 44; ++t) tile4(kObjTiles, t, [](int, int) { return 2; });
    // BG1 priority 1 over the left half, BG2 priority 0 over the right.
    w16(0x0400000A, 1 | 1u << 2 | 2u << 8);
    w16(0x0400000C, 0 | 1u << 2 | 3u << 8);
    tile4(0x06004000, 1, [](int, int) { return 1; });
    w16(0x05000002, bgr(0, 31, 0));
    for (int ty = 0; ty < 24; ++ty)
        for (int tx = 0; tx < 32; ++tx) w16((tx < 16 ? 0x06001000u : 0x06001800u) + 2u * static_cast<u32>(ty * 32 + tx), 1);
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10 | 0x600);
    const u32 yellow = qv_color_to_host(bgr(31, 31, 0)), blue = qv_color_to_host(bgr(0, 0, 31));
    const u32 green = qv_color_to_host(bgr(0, 31, 0));
    oam(0, 0, 10, static_cast<u16>(1u << 14 | 20), 1u << 10);         // priority 1 over BG1
    oam(0, 1, 10, static_cast<u16>(1u << 14 | 200), 1u << 10);        // priority 1 under BG2
    oam(0, 2, 60, static_cast<u16>(1u << 14 | 20), 1u << 10 | 40);    // slot 2 and 3 overlap at equal priority
    oam(0, 3, 60, static_cast<u16>(1u << 14 | 28), 1u << 10);
    oam(0, 4, 100, static_cast<u16>(1u << 14 | 20), 2u << 10);        // priority 2 under slot 5's priority 1
    oam(0, 5, 100, static_cast<u16>(1u << 14 | 28), 1u << 10 | 40);
    compose();
    EXPECT_EQ(at(25, 15), yellow) << "a sprite is in front of a BG of equal priority";
    EXPECT_EQ(at(205, 15), green) << "and behind one of a smaller priority number";
    EXPECT_EQ(at(30, 65), blue) << "at equal priority the lower slot is in front";
    EXPECT_EQ(at(30, 105), blue) << "a smaller priority number wins over a lower slot";
    EXPECT_EQ(at(22, 105), green) << "where slot 4 is alone, BG1's smaller priority number wins";
}

TEST_F(EngineASprites, SemiTransparencyOverBackgroundsAndThe3DLayer) {
    solid_tiles();
    w16(kObjPalette + 2, bgr(31, 0, 0));
    w16(0x0400000A, 1 | 1u << 2 | 2u << 8);
    tile4(0x06004000, 1, [](int, int) { return 1; });
    w16(0x05000002, bgr(0, 0, 31));
    for (int tx = 0; tx < 32; ++tx) w16(0x06001000 + 2u * static_cast<u32>(tx), 1);  // BG1 over rows 0..7
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10 | 0x200 | 0x8 | 0x100);
    w16(0x04000052, 8 | 8u << 8);
    oam(0, 0, 0x400 | 0, 100, 0);   // semi-transparent over BG1
    oam(0, 1, 0x400 | 20, 100, 0);  // semi-transparent over the 3D picture
    std::fill(picture.begin(), picture.end(), 0xFF00FF00u);
    // BG1 not a second target: the sprite is opaque over it; the 3D layer (BG0) is.
    w16(0x04000050, 0x01u << 8);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(100, 0), 0xFFFF0000u);
    EXPECT_EQ(at(100, 20), 0xFF7B7B00u) << "blended with the 3D pixel";
    // BG1 a second target too.
    std::fill(picture.begin(), picture.end(), 0xFF00FF00u);
    w16(0x04000050, 0x03u << 8);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(100, 0), 0xFF7B007Bu);
    // VORNAX_BLEND_OFF is read once per process; the mode is not consulted.
    w16(0x04000050, 0x03u << 8 | 3u << 6);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(100, 0), 0xFF7B007Bu);
}

TEST_F(EngineASprites, ObjWindowGatesTheBackgrounds) {
    solid_tiles();
    w16(0x0400000A, 1 | 1u << 2 | 2u << 8);
    tile4(0x06004000, 1, [](int, int) { return 1; });
    w16(0x05000002, bgr(0, 0, 31));
    for (int ty = 0; ty < 24; ++ty)
        for (int tx = 0; tx < 32; ++tx) w16(0x06001000 + 2u * static_cast<u32>(ty * 32 + tx), 1);
    w16(0x0400004A, 0x02u << 8 | 0x00);  // OBJ window shows BG1, outside nothing
    oam(0, 0, 0x800 | 50, 60, 0);        // an 8 x 8 OBJ window sprite
    w32(kDispcnt, 0x10000 | 0x1000 | 0x10 | 0x200 | 0x8000);
    compose();
    const Box b = drawn();
    EXPECT_EQ(b.count, 64) << "only under the window sprite; the window sprite itself is not drawn";
    EXPECT_EQ(b.x0, 60);
    EXPECT_EQ(b.y0, 50);
    EXPECT_EQ(at(60, 50), qv_color_to_host(bgr(0, 0, 31)));
    // The windows do not clip sprites.
    oam(0, 1, 100, 100, 0);
    compose();
    EXPECT_EQ(drawn().count, 128);
}

// A sprite pass worked out pixel by pixel, straight from the rules: each entry
// from 127 down to 0 maps every pixel of its box to a texel (the affine matrix
// about the box centre, or the flips), reads the tile's colour index, and
// writes the cell unless the index is 0 or a cell with a lower priority number
// is in front; a semi-transparent entry blends with the cell below (or the 3D
// pixel) where the colour-effect window bit is on.
struct RefWindow {
    int x1, x2, y1, y2;
    u8 inside, outside;
    u8 bits(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2 ? inside : outside; }
};

void reference_obj_pass(EngineACell* cells, u32 dispcnt, const BlendParams& b, const RefWindow& win,
                        const u32* under) {
    static const int sizes[3][4][2] = {{{8, 8}, {16, 16}, {32, 32}, {64, 64}},
                                       {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
                                       {{8, 16}, {8, 32}, {16, 32}, {32, 64}}};
    for (int slot = 127; slot >= 0; --slot) {
        const u32 base = 0x07000000u + 8u * static_cast<u32>(slot);
        const u16 a0 = r16(base), a1 = r16(base + 2), a2 = r16(base + 4);
        const bool affine = a0 & 0x100, dbl = affine && (a0 & 0x200);
        const int mode = (a0 >> 10) & 3, shape = a0 >> 14;
        if ((!affine && (a0 & 0x200)) || mode >= 2 || shape == 3) continue;
        const int w = sizes[shape][a1 >> 14][0], h = sizes[shape][a1 >> 14][1];
        const int bw = dbl ? 2 * w : w, bh = dbl ? 2 * h : h;
        int sx = a1 & 0x1FF, sy = a0 & 0xFF;
        if (sx >= 256) sx -= 512;
        if (sy >= 192 && sy + bh >= 256) sy -= 256;  // a box below the screen reaching 256 hangs over the top
        const u32 g = 0x07000000u + 32u * ((a1 >> 9) & 31u);
        const int pa = affine ? static_cast<s16>(r16(g + 0x06)) : 0, pb = affine ? static_cast<s16>(r16(g + 0x0E)) : 0;
        const int pc = affine ? static_cast<s16>(r16(g + 0x16)) : 0, pd = affine ? static_cast<s16>(r16(g + 0x1E)) : 0;
        const bool c256 = a0 & 0x2000;
        const u8 p = static_cast<u8>((a2 >> 10) & 3);
        for (int i = 0; i < bh; ++i)
            for (int j = 0; j < bw; ++j) {
                const int x = sx + j, y = sy + i;
                if (x < 0 || x >= 256 || y < 0 || y >= 192) continue;
                int tx, ty;
                if (affine) {
                    const int dx = j - bw / 2, dy = i - bh / 2;
                    tx = static_cast<int>(std::floor((dx * pa + dy * pb) / 256.0)) + w / 2;
                    ty = static_cast<int>(std::floor((dx * pc + dy * pd) / 256.0)) + h / 2;
                    if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
                } else {
                    tx = (a1 & 0x1000) ? w - 1 - j : j;
                    ty = (a1 & 0x2000) ? h - 1 - i : i;
                }
                // The tile holding the texel, in units of 32 bytes from the entry's name.
                const int tile_col = tx / 8, tile_row = ty / 8;
                const int units = c256 ? 2 : 1;
                const int tile = (dispcnt & 0x10) ? (tile_row * (w / 8) + tile_col) * units : tile_row * 32 + tile_col * units;
                const u32 name = (a2 & 0x3FFu) * (32u << ((dispcnt >> 20) & 3));
                const u32 tile_at = kObjTiles + name + 32u * static_cast<u32>(tile);
                int index;
                if (c256) {
                    index = ptr(tile_at)[(ty % 8) * 8 + tx % 8];
                } else {
                    const u8 byte = ptr(tile_at)[(ty % 8) * 4 + (tx % 8) / 2];
                    const int nibble = tx % 2 ? byte >> 4 : byte & 15;
                    index = nibble ? (a2 >> 12) * 16 + nibble : 0;
                }
                if (!index) continue;
                EngineACell& c = cells[y * 256 + x];
                if (c.set && c.priority < p) continue;
                u32 colour = qv_color_to_host(r16(kObjPalette + 2u * static_cast<u32>(index)));
                if (mode == 1 && (win.bits(x, y) & 0x20)) {
                    if (c.set && (b.second & (1u << c.layer)))
                        colour = blend_alpha(colour, c.colour, b.eva, b.evb);
                    else if (!c.set && (b.second & 1))
                        colour = blend_alpha(colour, under[static_cast<std::size_t>(y) * PICTURE_STRIDE + x], b.eva, b.evb);
                }
                c = EngineACell{colour, 1, 4, p, 0};
            }
    }
}

// Random entries of every kind over random cells: the sprite pass and the
// per-pixel reference give the same cells.
TEST_F(EngineASprites, PassMatchesAPerPixelReferenceOnRandomEntries) {
    std::mt19937 rng(2024);
    for (u32 a = kObjTiles; a < kObjTiles + 0x10000; ++a) w8(a, (rng() & 3) ? rng() : 0);
    for (u32 a = kObjPalette; a < kObjPalette + 0x200; a += 2) w16(a, rng() & 0x7FFF);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = rng() | 0xFF000000u;
    const u32* under = raster_unsmoothed_picture() ? raster_unsmoothed_picture() : picture.data();
    std::vector<EngineACell> cells(kQvCells), want(kQvCells);
    long written = 0;
    for (int round = 0; round < 24; ++round) {
        for (int slot = 0; slot < 128; ++slot) {
            const u32 a0 = (rng() & 0x3FFF) | (rng() % 3) << 14;
            const u32 a2 = (rng() & 0xF000) | (rng() & 0xC00) | (rng() & 0x1FF);
            oam(0, slot, static_cast<u16>(a0), static_cast<u16>(rng()), static_cast<u16>(a2));
        }
        for (int g = 0; g < 32; ++g)
            affine(0, g, static_cast<s16>(static_cast<int>(rng() % 1024) - 512), static_cast<s16>(static_cast<int>(rng() % 1024) - 512),
                   static_cast<s16>(static_cast<int>(rng() % 1024) - 512), static_cast<s16>(static_cast<int>(rng() % 1024) - 512));
        for (EngineACell& c : cells)
            c = EngineACell{static_cast<u32>(rng() | 0xFF000000u), static_cast<u8>((rng() & 3) != 0), static_cast<u8>(rng() % 5),
                            static_cast<u8>(rng() % 4), 0};
        for (EngineACell& c : cells)
            if (!c.set) c = EngineACell{0, 0, 0, 0, 0};
        want = cells;
        const u32 dispcnt = 0x10000 | 0x1000 | (rng() & 0x10) | (rng() & 0x100000);
        BlendParams b;
        b.mode = 1;
        b.second = rng() & 0x3F;
        b.eva = static_cast<int>(rng() % 17);
        b.evb = static_cast<int>(rng() % 17);
        const RefWindow rw{static_cast<int>(rng() % 128), 128 + static_cast<int>(rng() % 128), static_cast<int>(rng() % 96),
                           96 + static_cast<int>(rng() % 96), static_cast<u8>(rng() & 0x3F), static_cast<u8>(rng() & 0x3F)};
        WindowState w;
        w.active = round % 2 == 1;
        w.enabled[0] = w.active;
        w.x1[0] = rw.x1, w.x2[0] = rw.x2, w.y1[0] = rw.y1, w.y2[0] = rw.y2;
        w.inside[0] = rw.inside;
        w.outside = rw.outside;
        const RefWindow none{0, 256, 0, 192, 0x3F, 0x3F};
        enga_obj_pass(cells.data(), dispcnt, b, w, picture.data());
        reference_obj_pass(want.data(), dispcnt, b, w.active ? rw : none, under);
        int differ = 0, first = -1;
        for (int k = 0; k < kQvCells; ++k) {
            const EngineACell& a = cells[k];
            const EngineACell& r = want[k];
            const bool same = a.set == r.set && (!a.set || (a.colour == r.colour && a.layer == r.layer &&
                                                            a.priority == r.priority && a.msgbox == r.msgbox));
            if (!same && first < 0) first = k;
            differ += !same;
            written += a.set && a.layer == 4;
        }
        EXPECT_EQ(differ, 0) << "round " << round << ", first at (" << first % 256 << "," << first / 256 << ")";
    }
    EXPECT_GT(written, 24L * 5000) << "the entries cover much of the screen";
}

}  // namespace
