// The band sprite renderer: decoding, rasterising into band rows, the row
// windows, OAM order and the continuity selection.
#include <gtest/gtest.h>

#include <vector>

#include "render/band/band_sprites.h"
#include "tests/render/band/framework_words.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace twodtest;

// Draws sprites from object attribute memory into a grid of 256-cell band rows and checks which
// cells are filled, in what colour and by which engine. The fixture gives both engines palettes
// and tiles; a test then writes attributes, sets the engine's row offset and draws. The band row
// is the sprite's y plus that offset, so -192 puts y 192 of the upper engine at row 0. Cells keep
// their content between draws. The continuity layer works across consecutive calls: one caches a
// sprite's attributes, a later one may draw from them.
class BandSprites : public TwodTest {
protected:
    std::vector<BandCell> buffer = std::vector<BandCell>(96 * 256);
    void SetUp() override {
        TwodTest::SetUp();
        w32(0x04000000, 0x1000);  // engine A: OBJ on, two-dimensional mapping
        w32(0x04001000, 0x1000);
        w16(0x05000200 + 2, bgr(31, 0, 0));  // A's OBJ palette 0 entry 1: red
        w16(0x05000200 + 4, bgr(0, 31, 0));  // entry 2: green
        w16(0x05000600 + 2, bgr(0, 0, 31));  // B's entry 1: blue
        // Tile 1 of both engines: every texel index 1; tile 2: index 2.
        for (u32 base : {0x06400000u, 0x06600000u}) {
            // A 32 x 32 sprite from tile 1 in two-dimensional mapping steps 32 tiles per tile row
            // and reaches tile 1 + 3 * 32 + 3 = 100, so 128 tiles cover it. Tile 2 is replaced
            // afterwards, so its fill has to come second.
            for (u32 t = 0; t < 128; ++t) tile4(base, t, [](int, int) { return 1; });
            tile4(base, 2, [](int, int) { return 2; });
        }
    }
    const BandCell& cell(int r, int x) const { return buffer[static_cast<std::size_t>(r) * 256 + x]; }
    // Counts over all 96 rows, not only those a test passes to the renderer, so rows drawn beyond
    // the limit would show in the count.
    int filled_rows(int x) const {
        int n = 0;
        for (int r = 0; r < 96; ++r) n += cell(r, x).filled;
        return n;
    }
};

TEST_F(BandSprites, DecodingRejectsParkedHiddenWindowBitmapAndShapeThree) {
    // Coordinates wrap: x 0x1F0 = 496 becomes 496 - 512 = -16, x 0x100 becomes -256, and y 0xF0 =
    // 240 becomes 240 - 256 = -16. The double-size row has a 16 x 16 sprite in a 32 x 32 box.
    struct Case {
        u16 a0, a1, a2;
        bool ok;
        int w, h, bw, bh, x, y;
    } cases[] = {
        {0x00C0, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {0x00C0, 0, 1, true, 8, 8, 8, 8, 0, 192},    // a tile number makes it a sprite at y 192
        {0x0200, 0, 1, false, 0, 0, 0, 0, 0, 0},                      // hidden
        {0x0800, 0, 1, false, 0, 0, 0, 0, 0, 0},                      // OBJ window
        {0x0C00, 0, 1, false, 0, 0, 0, 0, 0, 0},                      // bitmap
        {0xC000, 0, 1, false, 0, 0, 0, 0, 0, 0},                      // shape 3
        {0x0300 | 0x0010, 0x4000 | 0x01F0, 0, true, 16, 16, 32, 32, -16, 16},  // double-size affine
        {0x00F0 | 0x8000, 0x4000 | 0x0100, 0, true, 8, 32, 8, 32, -256, -16},  // tall sprite wraps to -16
    };
    for (const Case& c : cases) {
        BandSprite s{};
        ASSERT_EQ(gappeek_decode_attrs(c.a0, c.a1, c.a2, &s), c.ok) << std::hex << c.a0;
        if (!c.ok) continue;
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
        EXPECT_EQ(s.box_width, c.bw);
        EXPECT_EQ(s.box_height, c.bh);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
    }
}

TEST_F(BandSprites, UpperSpriteHangsIntoTheFirstBandRowsAndLowerIntoTheLast) {
    oam(0, 0, 176 | 0x0000, 0x8000 | 10, 1);  // A: 32 x 32 at (10, 176)
    oam(1, 0, 240 | 0x0000, 0x8000 | 100, 1);  // B: 32 x 32 at y 240 -> -16
    BandEngine a = band_engine_a(), b = band_engine_b();
    a.row_offset = -192;
    b.row_offset = 32;
    // The sprite starts at 176 - 192 = -16, so its first 16 rows are cut and 16 remain. For the
    // lower engine -16 + 32 = 16, so rows 16 to 31 fit and the rest falls past the 32-row band.
    gappeek_draw_engine(buffer.data(), 32, a, "A", 0, 0x1000000);
    gappeek_draw_engine(buffer.data(), 32, b, "B", 0, 0x1000000);
    EXPECT_EQ(filled_rows(10), 16);
    EXPECT_TRUE(cell(0, 10).filled && cell(15, 41).filled && !cell(16, 10).filled);
    EXPECT_EQ(cell(0, 10).colour, 0xFFFF0000u);
    EXPECT_EQ(cell(0, 10).engine, 0);
    EXPECT_EQ(filled_rows(100), 16);
    EXPECT_TRUE(cell(16, 100).filled && cell(31, 131).filled && !cell(15, 100).filled);
    EXPECT_EQ(cell(31, 100).colour, 0xFF0000FFu);
    EXPECT_EQ(cell(31, 100).engine, 1);
}

TEST_F(BandSprites, RowWindowsLimitAnEngineAndOamOffStopsIt) {
    oam(0, 0, 176, 0x8000 | 10, 1);
    BandEngine a = band_engine_a();
    a.row_offset = -192;
    // The row window from 0 up to 4 leaves 4 of the 16 rows that would be visible.
    gappeek_draw_engine(buffer.data(), 32, a, "A", 0, 4);
    EXPECT_EQ(filled_rows(10), 4);
    // Without the clearing, the four rows drawn above would still be counted after the display
    // control word turns sprites off.
    std::fill(buffer.begin(), buffer.end(), BandCell{});
    w32(0x04000000, 0);
    gappeek_draw_engine(buffer.data(), 32, a, "A", 0, 0x1000000);
    EXPECT_EQ(filled_rows(10), 0);
}

TEST_F(BandSprites, EqualPriorityGoesToTheLowerOamIndexAndAHigherPriorityWins) {
    BandEngine a = band_engine_a();
    a.row_offset = -192;
    oam(0, 3, 192, 20, 1);   // red
    oam(0, 2, 192, 20, 2);   // green, lower index: wins the tie
    gappeek_draw_engine(buffer.data(), 8, a, "A", 0, 0x1000000);
    EXPECT_EQ(cell(0, 20).colour, 0xFF00FF00u);
    std::fill(buffer.begin(), buffer.end(), BandCell{});
    oam(0, 3, 192, 20, 1);             // red at priority 0
    // Bits 10 and 11 of the third attribute hold the priority, so 0x0800 is 2. The lower number is
    // in front, even against an entry with a lower index.
    oam(0, 2, 192, 20, 2 | 0x0800);    // green at priority 2
    gappeek_draw_engine(buffer.data(), 8, a, "A", 0, 0x1000000);
    EXPECT_EQ(cell(0, 20).colour, 0xFFFF0000u);
    EXPECT_EQ(cell(0, 20).priority, 0);
}

TEST_F(BandSprites, DoubleSizeAffineWithIdentityHoldsTheSpriteInTheMiddle) {
    // 256 is 1.0 in 8.8 fixed point, so this is the identity. The sprite then sits 8 cells inside
    // its 32 x 32 box, at 8 to 23 each way, and fills 16 * 16 = 256 cells.
    affine(0, 0, 256, 0, 0, 256);
    oam(0, 0, 192 | 0x0300 | 0x0000, 0x4000 | 0, 1);  // 16 x 16 double size at (0, 192)
    BandEngine a = band_engine_a();
    a.row_offset = -192;
    gappeek_draw_engine(buffer.data(), 40, a, "A", 0, 0x1000000);
    int n = 0;
    for (int r = 0; r < 40; ++r)
        for (int x = 0; x < 256; ++x) n += cell(r, x).filled;
    EXPECT_EQ(n, 256);
    EXPECT_TRUE(cell(8, 8).filled && cell(23, 23).filled);
    EXPECT_FALSE(cell(7, 8).filled || cell(8, 7).filled || cell(24, 23).filled || cell(23, 24).filled);
}

TEST_F(BandSprites, OnlyEmptyCellsAreKeptWhenAsked) {
    BandEngine a = band_engine_a();
    BandSprite s{};
    ASSERT_TRUE(gappeek_decode_attrs(0, 0, 1, &s));
    buffer[0].filled = 1;
    buffer[0].colour = 0xFF123456u;
    const int drawn = gappeek_draw_sprite(buffer.data(), 8, a, 0, 0, 1, s, 0, 0, true, 0, 0x1000000);
    EXPECT_EQ(drawn, 63);
    EXPECT_EQ(cell(0, 0).colour, 0xFF123456u);
    EXPECT_EQ(cell(0, 1).colour, 0xFFFF0000u);
}

TEST_F(BandSprites, ABallInTheDeadZoneIsDrawnFromTheAttributesLastSeen) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_GAP_PEEK_TRACE", "1");
        // A pachinko scene in spare video memory: ball 3 active at (100, -1).
        const u32 scene = 0x06800000;
        c.expect(band_framework::set_current_scene(scene), "the framework's current minigame");
        const u32 ball = scene + 0x4ED8 + 3 * 56;
        // Positions carry 12 fractional bits. The box starts 8 left of x 100, at 92; y -1 counts
        // from the top of the lower screen, so the box's band row is 32 - 1 - 8 = 23, the same as
        // 215 - 192.
        w32(ball, 100u << 12);
        w32(ball + 4, static_cast<u32>(-1) << 12);
        w8(ball + 0x36, 1);
        gap_continuity_select(368);
        BandEngine a = band_engine_a(), b = band_engine_b();
        a.row_offset = -192;
        b.row_offset = 32;
        // Frame 1: engine A draws the ball's 16 x 16 box at (92, 215), band row 23.
        oam(0, 5, 215, 0x4000 | 92, 1);
        StderrCapture err;
        // This call finds the engine's own entry, remembers its attributes and leaves the cells
        // alone; the second call can draw only because this one ran first.
        gap_continuity_layer(buffer.data(), 32, a, b);
        c.contains(err.text(), "[gapcont] f0 slot 3 16x16 at (92,23): engine A submitted it, attributes cached a0=00d7 a1=405c a2=0001\n",
                   "cached");
        c.eq(int{cell(23, 92).filled}, 0, "the engine draws it itself");
        // Frame 2: no engine has it; the cached attributes draw it into empty cells.
        oam(0, 5, 0x0200, 0, 0);
        buffer[25 * 256 + 95].filled = 1;
        buffer[25 * 256 + 95].colour = 0xFF123456u;
        // Rows 23 to 31 of the box lie in the band: 9 * 16 = 144 pixels, less the cell filled
        // beforehand, gives 143.
        gap_continuity_layer(buffer.data(), 32, a, b);
        c.contains(err.text(), "DEAD ZONE, re-rendered engine A a0=00d7 a1=405c a2=0001, 143 pixel(s) synthesized\n",
                   "dead zone");
        c.eq_hex(cell(23, 92).colour, 0xFFFF0000u, "drawn at the box");
        c.eq_hex(cell(31, 107).colour, 0xFFFF0000u, "to the band's last row");
        c.eq_hex(cell(25, 95).colour, 0xFF123456u, "a filled cell is kept");
        c.eq(int{cell(22, 92).filled}, 0, "nothing above the box");
        band_framework::set_current_scene(0);
    });
}

TEST(BandContinuity, OnlyTheTwoMinigameScenesGetASourceAndALine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        gap_continuity_select(368);
        gap_continuity_select(378);
        // Scene 100 has no source and must print nothing; comparing the whole text would reveal an
        // extra line.
        gap_continuity_select(100);
        c.eq(err.text(),
             std::string("[gapcont] scene 368: band continuity on for dScMgPachinko_c, the 48 slingshot balls at +0x4ed8\n"
                         "[gapcont] scene 378: band continuity on for dScMgCoin_c, the 40 coin stacks at +0x4660\n"),
             "selection lines");
    });
}

}  // namespace
