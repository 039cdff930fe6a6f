// Engine A's backgrounds over the host picture: tile fetch, palettes, scroll,
// flips, sizes, priorities against the 3D layer, windows, blending, the
// brightness effect and forced blank; and the fast pass against the per-pixel
// reference on busy random contents.
#include <cstring>
#include <random>
#include <string>

#include "tests/render/twod/compose_fixture.h"

namespace {

using namespace twodtest;

constexpr u32 kDispcnt = 0x04000000;

class EngineABg : public ComposeTest {
protected:
    // BG1: 4 bpp, priority `prio`, chars at 0x06004000, map at 0x06001000.
    // Tile 1: texel (c, r) has index c + 1, except row 7, which is transparent.
    // Palette bank 2, entry n: red n.
    void bg1_setup(int prio = 1) {
        w16(0x0400000A, static_cast<u32>(prio) | 1u << 2 | 2u << 8);
        tile4(0x06004000, 1, [](int c, int r) { return r == 7 ? 0 : c + 1; });
        for (u32 n = 1; n < 16; ++n) w16(0x05000000 + 2 * (32 + n), bgr(n, 0, 0));
    }
    static void map_entry(u32 map, int tx, int ty, u32 entry) { w16(map + 2u * static_cast<u32>(ty * 32 + tx), entry); }
    static u32 red(u32 n) { return qv_color_to_host(bgr(n, 0, 0)); }
};

TEST_F(EngineABg, TextBackgroundFetchScrollAndFlips) {
    bg1_setup();
    const u32 map = 0x06001000;
    map_entry(map, 0, 0, 1 | 2u << 12);           // plain
    map_entry(map, 1, 0, 1 | 0x400 | 2u << 12);   // horizontal flip
    map_entry(map, 0, 1, 1 | 0x800 | 2u << 12);   // vertical flip
    struct Case {
        int hofs, vofs, x, y;
        u32 expected;  // 0: the picture keeps what it had
    };
    const Case cases[] = {
        {0, 0, 3, 0, red(4)},      {0, 0, 11, 0, red(5)},   {0, 0, 3, 7, 0},
        {0, 0, 3, 8, 0},           {0, 0, 3, 9, red(4)},    {0, 0, 3, 15, red(4)},
        {3, 0, 0, 0, red(4)},      {3, 0, 5, 0, red(8)},    {511, 0, 1, 0, red(1)},
        {0, 505, 2, 7, red(3)},    {0, 0, 16, 0, 0},        {256 + 2, 0, 0, 0, red(3)},
    };
    for (const Case& c : cases) {
        w16(0x04000014, static_cast<u32>(c.hofs));
        w16(0x04000016, static_cast<u32>(c.vofs));
        w32(kDispcnt, 0x10000 | 0x200);
        std::fill(picture.begin(), picture.end(), kSentinel);
        enga_compose_frame(picture.data());
        EXPECT_EQ(at(c.x, c.y), c.expected ? c.expected : kSentinel)
            << "hofs " << c.hofs << " vofs " << c.vofs << " at " << c.x << "," << c.y;
    }
}

TEST_F(EngineABg, LargeEightBitBackgroundUsesItsScreenBlocks) {
    // BG2: 8 bpp, 64 x 64 tiles, map at 0x06002000, chars at 0x06008000.
    w16(0x0400000C, 0x80 | 2u << 2 | 4u << 8 | 0xC000);
    tile8(0x06008000, 2, [](int, int) { return 7; });
    tile8(0x06008000, 3, [](int c, int) { return c == 0 ? 0 : 9; });
    w16(0x05000000 + 14, bgr(0, 31, 0));
    w16(0x05000000 + 18, bgr(0, 0, 31));
    const u32 map = 0x06002000;
    w16(map + 2 * (1 * 1024 + 1), 2);         // tile column 33, row 0: block 1
    w16(map + 2 * (2 * 1024 + 32 * 1), 3);    // tile column 0, row 33: block 2
    w32(kDispcnt, 0x10000 | 0x400);
    w32(0x04000018, 264);                      // scroll to column 264
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(0, 0), qv_color_to_host(bgr(0, 31, 0)));
    EXPECT_EQ(at(8, 0), kSentinel);
    w32(0x04000018, 264u << 16);                // row 264 instead
    std::fill(picture.begin(), picture.end(), kSentinel);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(0, 0), kSentinel);  // index 0 in column 0
    EXPECT_EQ(at(1, 0), qv_color_to_host(bgr(0, 0, 31)));
}

TEST_F(EngineABg, PriorityAgainstThe3DLayer) {
    // BG0 is the 3D layer with priority 1; BG1 (priority 1) lies behind it,
    // BG2 (priority 0) in front.
    bg1_setup(1);
    for (int tx = 0; tx < 32; ++tx) map_entry(0x06001000, tx, 0, 1 | 2u << 12);
    w16(0x04000008, 1);
    w16(0x0400000C, 0 | 3u << 2 | 6u << 8);
    tile4(0x0600C000, 1, [](int, int) { return 1; });
    w16(0x05000000 + 2, bgr(0, 31, 0));
    w16(0x06003000 + 2 * 32 * 1, 1);  // BG2 tile at (0, 1)
    for (int x = 0; x < 8; ++x) {
        cover(x, 0);
        cover(x, 8);
    }
    w32(kDispcnt, 0x10000 | 0x8 | 0x100 | 0x200 | 0x400);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(2, 0), kSentinel) << "a BG of the 3D layer's priority stays behind a 3D pixel";
    EXPECT_EQ(at(9, 0), red(2)) << "where there is no 3D pixel, it is drawn";
    EXPECT_EQ(at(2, 8), qv_color_to_host(bgr(0, 31, 0))) << "a BG in front covers the 3D pixel";
    // BG0 itself is never sampled while it is the 3D layer.
    EXPECT_FALSE(enga_read_bg_layer(0, 0x8 | 0x100).enabled);
    EXPECT_TRUE(enga_read_bg_layer(0, 0x100).enabled);
}

TEST_F(EngineABg, WindowWithWrappedXRangeAndOutsideBits) {
    bg1_setup();
    for (int ty = 0; ty < 24; ++ty)
        for (int tx = 0; tx < 32; ++tx) map_entry(0x06001000, tx, ty, 1 | 2u << 12);
    w16(0x04000040, 200u << 8 | 40);  // x1 200, x2 40: the range wraps
    w16(0x04000044, 0u << 8 | 100);   // rows 0..99
    w16(0x04000048, 0x02);            // inside: BG1
    w16(0x0400004A, 0x00);            // outside: nothing
    w32(kDispcnt, 0x10000 | 0x200 | 0x2000);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(200, 0), red(1));
    EXPECT_EQ(at(255, 0), red(8));
    EXPECT_EQ(at(0, 0), kSentinel) << "without per-line tables the wrap does not reach the next columns";
    EXPECT_EQ(at(39, 0), kSentinel);
    EXPECT_EQ(at(200, 100), kSentinel);
}

TEST(EngineAWindows, PerLineRangesLatchAcrossLines) {
    WindowState w;
    w.active = true;
    w.enabled[0] = true;
    w.x1[0] = 200;
    w.x2[0] = 256;
    w.y1[0] = 0;
    w.y2[0] = 192;
    w.inside[0] = 0x3F;
    w.outside = 0;
    w.per_line = true;
    for (int y = 0; y < kQvHeight; ++y) {
        w.line_x1[0][y] = 200;
        w.line_x2[0][y] = 40;
        w.line_carry[0][y] = y > 0;  // the previous line's x1 was greater than its x2
    }
    EXPECT_EQ(window_bits(w, 200, 0), 0x3F);
    EXPECT_EQ(window_bits(w, 10, 0), 0) << "line 0 has no carry";
    EXPECT_EQ(window_bits(w, 10, 1), 0x3F) << "the latch carries over into columns 0..39";
    EXPECT_EQ(window_bits(w, 39, 1), 0x3F);
    EXPECT_EQ(window_bits(w, 40, 1), 0);
    EXPECT_EQ(window_bits(w, 120, 1), 0);
    // x1 == x2: outside from x2 on, inside before only with the carry.
    w.line_x1[0][5] = w.line_x2[0][5] = 50;
    EXPECT_EQ(window_bits(w, 49, 5), 0x3F);
    EXPECT_EQ(window_bits(w, 50, 5), 0);
    // An OBJ window claims what neither window does.
    u8 mask[kQvCells] = {};
    mask[3 * kQvWidth + 100] = 1;
    w.objwin_enabled = true;
    w.objwin_inside = 0x11;
    w.objwin_mask = mask;
    EXPECT_EQ(window_bits(w, 100, 3), 0x11);
    EXPECT_EQ(window_bits(w, 101, 3), 0);
}

TEST_F(EngineABg, EqualPriorityOrderAndAlphaBlend) {
    // BG1 and BG2 both priority 0 over the same pixels: BG1 is in front.
    w16(0x0400000A, 0 | 1u << 2 | 2u << 8);
    w16(0x0400000C, 0 | 1u << 2 | 3u << 8);
    tile4(0x06004000, 1, [](int, int) { return 1; });
    tile4(0x06004000, 2, [](int, int) { return 2; });
    w16(0x05000002, bgr(31, 0, 0));
    w16(0x05000004, bgr(0, 0, 31));
    w16(0x06001000, 1);
    w16(0x06001800, 2);
    w32(kDispcnt, 0x10000 | 0x600);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    // Mode 1, BG1 first target, BG2 second, EVA = EVB = 8: each channel
    // (31 x 8 + 0 x 8) >> 4 = 15, widened to 123.
    w16(0x04000050, 0x02 | 1u << 6 | 0x04u << 8);
    w16(0x04000052, 8 | 8u << 8);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(0, 0), 0xFF7B007Bu);
    // A coefficient above 16 is held at 16, and a sum at 32 or more at 31.
    w16(0x04000052, 31 | 31u << 8);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(0, 0), 0xFFFF00FFu);
    // The second target must be what lies below: BG2 not a target, no blend.
    w16(0x04000050, 0x02 | 1u << 6);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
}

TEST(EngineABlend, AlphaArithmetic) {
    EXPECT_EQ(blend_alpha(0xFFFFFFFFu, 0xFF000000u, 16, 0), 0xFFFFFFFFu);
    EXPECT_EQ(blend_alpha(0xFF000000u, 0xFF000000u, 16, 16), 0xFF000000u);
    EXPECT_EQ(blend_alpha(0xFF808080u, 0xFF808080u, 8, 8), 0xFF848484u);  // 16 -> 16 -> 132
    EXPECT_EQ(blend_alpha(0xFFF8F8F8u, 0xFFF8F8F8u, 16, 16), 0xFFFFFFFFu);
}

TEST_F(EngineABg, BrightnessWholePictureAndMasked) {
    bg1_setup();
    map_entry(0x06001000, 0, 0, 1 | 2u << 12);
    w32(kDispcnt, 0x10000 | 0x200);
    // Darken, all six first targets, level 8: the whole region, no mask.
    w16(0x04000050, 0x3F | 3u << 6);
    w16(0x04000054, 8);
    std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);
    enga_compose_frame(picture.data());
    enga_brightness_apply(picture.data(), picture_width, picture_height);
    EXPECT_EQ(at(100, 100), 0xFF808080u);
    // Only BG1 a target: the mask keeps the rest as it was.
    w16(0x04000050, 0x02 | 3u << 6);
    std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);
    enga_compose_frame(picture.data());
    enga_brightness_apply(picture.data(), picture_width, picture_height);
    EXPECT_EQ(at(100, 100), 0xFFFFFFFFu);
    const u32 c = red(4);
    const u32 r = (c >> 16) & 0xFF;
    EXPECT_EQ(at(3, 0), 0xFF000000u | (r - (8 * r >> 4)) << 16);
    // The panel rectangle joins the mask.
    brightness_mask_mark_rect(90, 90, 110, 110);
    enga_brightness_apply(picture.data(), picture_width, picture_height);
    EXPECT_EQ(at(100, 100), 0xFF808080u);
    EXPECT_EQ(at(89, 100), 0xFFFFFFFFu);
    // Brighten: level 16 makes white.
    w16(0x04000050, 0x3F | 2u << 6);
    w16(0x04000054, 16);
    std::fill(picture.begin(), picture.end(), 0xFF000000u);
    enga_compose_frame(picture.data());
    enga_brightness_apply(picture.data(), picture_width, picture_height);
    EXPECT_EQ(at(50, 50), 0xFFFFFFFFu);
}

// Every level of both effects on random pixels, with and without a mask, over
// an area whose width is not a multiple of four: each pixel the effect reaches
// takes (255 - c) x level / 16 more or c x level / 16 less in every colour
// channel and an opaque alpha; every other pixel keeps its word.
TEST_F(EngineABg, BrightnessEveryLevelEveryPixel) {
    bg1_setup();
    map_entry(0x06001000, 0, 0, 1 | 2u << 12);
    map_entry(0x06001000, 3, 2, 1 | 2u << 12);
    w32(kDispcnt, 0x10000 | 0x200);
    std::mt19937 rng(5);
    const int w = 253, h = 190;
    for (const u32 targets : {0x3Fu, 0x02u}) {
        w16(0x04000050, targets | 3u << 6);
        w16(0x04000054, 8);
        enga_compose_frame(picture.data());
        brightness_mask_mark_rect(37, 41, 90, 57);
        // The pixels the effect reaches: those a white picture loses.
        std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);
        enga_brightness_apply(picture.data(), picture_width, picture_height);
        std::vector<bool> reached(picture.size());
        int reached_count = 0;
        for (std::size_t i = 0; i < picture.size(); ++i) reached_count += (reached[i] = picture[i] != 0xFFFFFFFFu);
        EXPECT_GT(reached_count, 0) << targets;
        if (targets == 0x02u) {
            EXPECT_TRUE(reached[static_cast<std::size_t>(45) * PICTURE_STRIDE + 40]) << "the marked rectangle";
            EXPECT_FALSE(reached[static_cast<std::size_t>(100) * PICTURE_STRIDE + 200]) << "outside the mask";
        }
        for (const u32 mode : {2u, 3u})
            for (int level = 1; level <= 16; ++level) {
                w16(0x04000050, targets | mode << 6);
                w16(0x04000054, static_cast<u32>(level));
                for (u32& p : picture) p = static_cast<u32>(rng());
                const std::vector<u32> before = picture;
                enga_brightness_apply(picture.data(), w, h);
                int wrong = 0;
                for (int y = 0; y < picture_height; ++y)
                    for (int x = 0; x < picture_width; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * PICTURE_STRIDE + x;
                        u32 want = before[i];
                        if (x < w && y < h && reached[i]) {
                            want = 0xFF000000u;
                            for (int shift = 0; shift < 24; shift += 8) {
                                const u32 c = before[i] >> shift & 0xFF;
                                const u32 v = mode == 2 ? c + ((255 - c) * static_cast<u32>(level) >> 4)
                                                        : c - (static_cast<u32>(level) * c >> 4);
                                want |= v << shift;
                            }
                        }
                        wrong += picture[i] != want;
                    }
                EXPECT_EQ(wrong, 0) << "targets " << targets << ", mode " << mode << ", level " << level;
            }
    }
}

TEST_F(EngineABg, ForcedBlankLeavesThe3DPictureAndUnmasksTheEffect) {
    bg1_setup();
    map_entry(0x06001000, 0, 0, 1 | 2u << 12);
    w16(0x04000050, 0x02 | 3u << 6);
    w16(0x04000054, 16);
    w32(kDispcnt, 0x10000 | 0x200 | 0x80);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(3, 0), kSentinel);
    enga_brightness_apply(picture.data(), picture_width, picture_height);
    EXPECT_EQ(at(200, 150), 0xFF000000u) << "no mask was built: the whole picture darkens";
}

TEST_F(EngineABg, ScaledBlocksFillTheHostPicture) {
    render_set_scale_and_aspect(0.0, 4);  // 1024 x 768
    bg1_setup();
    map_entry(0x06001000, 0, 0, 1 | 2u << 12);
    w32(kDispcnt, 0x10000 | 0x200);
    enga_compose_frame(picture.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 12; x < 16; ++x) EXPECT_EQ(at(x, y), red(4)) << x << "," << y;
    EXPECT_EQ(at(16, 0), red(5));
    EXPECT_EQ(at(12, 28), kSentinel);  // console row 7 is transparent
}

// At every render scale of the 4:3 picture, each set cell fills its block of
// host pixels with its colour and an unset one leaves the block as it was:
// random tiles and maps on all four backgrounds, some texels transparent.
TEST_F(EngineABg, EveryBlockOfEveryScaleHoldsItsCell) {
    std::mt19937 rng(7);
    for (u32 a = 0x06000000; a < 0x06020000; a += 4) *reinterpret_cast<u32*>(ptr(a)) = rng() & 0x7F7F7F7F;
    for (u32 a = 0x05000000; a < 0x05000200; a += 2) w16(a, rng() & 0x7FFF);
    for (int n = 0; n < 4; ++n) w16(0x04000008 + 2u * static_cast<u32>(n), static_cast<u32>(n) | 1u << 2 | static_cast<u32>(16 + n) << 8);
    w32(kDispcnt, 0x10000 | 0x0F00);
    for (int scale : {1, 2, 3, 4}) {
        render_set_scale_and_aspect(0.0, scale);
        std::fill(picture.begin(), picture.end(), kSentinel);
        enga_compose_frame(picture.data());
        const int r = picture_height / kQvHeight, bw = picture_width / kQvWidth;
        int set = 0;
        std::string first;
        for (int y = 0; y < kQvHeight * r && first.empty(); ++y)
            for (int x = 0; x < kQvWidth * bw && first.empty(); ++x) {
                const EngineACell& c = enga_cells()[(y / r) * kQvWidth + x / bw];
                set += c.set && x % bw == 0 && y % r == 0;
                if (at(x, y) != (c.set ? c.colour : kSentinel)) first = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_EQ(first, "") << "scale " << scale;
        EXPECT_GT(set, kQvCells / 2) << "scale " << scale;
        EXPECT_LT(set, kQvCells) << "scale " << scale;
    }
}

// Sparse cells: one console column in four covered, each covered cell alone in
// its group of four, at every place in the group, with the 2D layers alone and
// over the 3D layer (whose blit looks at each cell's priority); each covered
// cell fills its block and every other block keeps what it had.
TEST_F(EngineABg, LoneCoveredCellsAtEveryPlaceOfTheirGroup) {
    bg1_setup(1);
    w16(0x04000008, 3);  // BG0, the 3D layer when it is on, at the back
    const u32 map = 0x06001000;
    for (int ty = 0; ty < 32; ++ty)
        for (int tx = 0; tx < 32; ++tx) map_entry(map, tx, ty, 1 | 2u << 12);
    struct Case {
        const char* name;
        u32 dispcnt;
    };
    const Case layers[] = {{"2D alone", 0x10000 | 0x200}, {"over the 3D layer", 0x10000 | 0x108 | 0x200}};
    for (const Case& layer : layers)
        for (int place = 0; place < 4; ++place) {
            tile4(0x06004000, 1, [place](int c, int) { return c % 4 == place ? c + 1 : 0; });
            w32(kDispcnt, layer.dispcnt);
            for (int scale : {1, 4}) {
                render_set_scale_and_aspect(0.0, scale);
                std::fill(picture.begin(), picture.end(), kSentinel);
                enga_compose_frame(picture.data());
                const int r = picture_height / kQvHeight, bw = picture_width / kQvWidth;
                std::string first;
                for (int y = 0; y < kQvHeight * r && first.empty(); ++y)
                    for (int x = 0; x < kQvWidth * bw && first.empty(); ++x) {
                        const int qx = x / bw;
                        const u32 expected = qx % 4 == place ? red(static_cast<u32>(qx % 8) + 1) : kSentinel;
                        if (at(x, y) != expected) first = std::to_string(x) + "," + std::to_string(y);
                    }
                EXPECT_EQ(first, "") << layer.name << ", place " << place << ", scale " << scale;
            }
        }
}

// Random tiles, maps, palettes, scrolls, priorities, windows and blending: the
// fast pass and the per-pixel reference give the same cells.
TEST_F(EngineABg, FastPassMatchesReferenceOnRandomContents) {
    std::mt19937 rng(42);
    for (u32 a = 0x06000000; a < 0x06040000; a += 4) *reinterpret_cast<u32*>(ptr(a)) = rng() & 0x0F0F0F0F;
    for (u32 a = 0x05000000; a < 0x05000200; a += 2) w16(a, rng() & 0x7FFF);
    std::vector<EngineACell> fast(kQvCells), ref(kQvCells);
    for (int round = 0; round < 12; ++round) {
        BgLayer layers[4];
        for (int n = 0; n < 4; ++n) {
            BgLayer& l = layers[n];
            l.enabled = rng() % 4 != 0;
            l.priority = static_cast<int>(rng() % 4);
            l.bpp8 = rng() % 2;
            l.screen_base = 0x06000000 + (rng() % 16) * 0x800;
            l.char_base = 0x06000000 + (rng() % 8) * 0x4000;
            l.width_tiles = rng() % 2 ? 64 : 32;
            l.height_tiles = rng() % 2 ? 64 : 32;
            l.hofs = static_cast<int>(rng() % 512);
            l.vofs = static_cast<int>(rng() % 512);
        }
        WindowState w;
        if (round % 3) {
            w.active = true;
            w.enabled[0] = true;
            w.x1[0] = static_cast<int>(rng() % 256);
            w.x2[0] = static_cast<int>(rng() % 256);
            if (w.x1[0] >= w.x2[0]) w.x2[0] = 256;
            w.y1[0] = 10;
            w.y2[0] = 150;
            w.inside[0] = static_cast<u8>(rng() & 0x3F);
            w.outside = static_cast<u8>(rng() & 0x3F);
        }
        BlendParams b;
        b.mode = round % 2;
        b.first = rng() & 0x3F;
        b.second = rng() & 0x3F;
        b.eva = static_cast<int>(rng() % 17);
        b.evb = static_cast<int>(rng() % 17);
        // Cells as a frame leaves them once their set bytes are cleared: a cell
        // no layer covers keeps its words, and every cell its message-box byte.
        for (int i = 0; i < kQvCells; ++i)
            fast[i] = ref[i] = EngineACell{static_cast<u32>(rng()), 0, static_cast<u8>(rng() % 5),
                                           static_cast<u8>(rng() % 4), static_cast<u8>(rng() % 2)};
        enga_bg_pass_fast(fast.data(), layers, 0x1F, w, b);
        enga_bg_pass_reference(ref.data(), layers, 0x1F, w, b);
        int differ = 0, set = 0;
        for (int i = 0; i < kQvCells; ++i) {
            set += ref[i].set;
            if (std::memcmp(&fast[i], &ref[i], sizeof(EngineACell)) != 0) ++differ;
        }
        EXPECT_EQ(differ, 0) << "round " << round;
        if (round == 0) {
            EXPECT_GT(set, 10000);
        }
    }
}

}  // namespace
