// The stacked image with its band: placement of both screens for a table of
// picture sizes, a resize between two frames, the fills, the peek layer, the
// edge analysis and the gap art files.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/band/gap_band.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/layout_services.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/support/gap_art_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace twodtest;

// Composes the two screens and the band between them into one image and checks it pixel by pixel,
// then checks the reader for gap art bitmaps. A test sets the picture size and the band first,
// takes a layout record that captures both, and composes from that record. Edge smoothing and step
// detection carry state from one composed frame to the next until gap_band_reset, so the order of
// frames and resets is part of each case. The art cases build file bytes in memory and compare the
// decoded pixels and the exact line on stderr.
u32 main_pixel(int x, int y) { return 0xFF000000u | static_cast<u32>(x & 0xFF) << 16 | static_cast<u32>(y & 0xFF) << 8 | 0x40; }
// Red holds y and blue holds x, so no two pixels of the lower screen are alike and a shifted or
// wrongly scaled copy cannot match.
u32 sub_pixel(int x, int y) { return 0xFF000000u | static_cast<u32>(y) << 16 | 0x8000u | static_cast<u32>(x); }

class GapBand : public TwodTest {
protected:
    std::vector<u32> sub = std::vector<u32>(256 * 192);
    void SetUp() override {
        TwodTest::SetUp();
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) sub[y * 256 + x] = sub_pixel(x, y);
    }
    void TearDown() override {
        // The band settings outlive the fixture object, so they go back to their defaults before
        // the next test.
        screen_layout_set_band(ScreenLayoutBand{});
        TwodTest::TearDown();
    }
    void paint_main() {
        // Fills the whole store rather than the current picture size, so the pattern stays valid
        // for whatever size a later compose reads.
        for (int y = 0; y < PICTURE_MAX_ROWS; ++y)
            for (int x = 0; x < PICTURE_STRIDE; ++x) picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = main_pixel(x, y);
    }
    // In these tests fill 0 is the solid colour and fill 1 the ambient blend. The rows the layout
    // draws and the game's own gap are separate settings; a test that changes one usually has to
    // pass the other too.
    static void band(int gap, int fill, u32 colour = 0xFF000000u, bool peek = false, int game_gap = 32) {
        ScreenLayoutBand b;
        b.gap_rows = gap;
        b.fill_mode = fill;
        b.fill_colour = colour;
        b.peek = peek;
        b.game_gap = game_gap;
        screen_layout_set_band(b);
    }
    std::vector<u32> compose(const ScreenLayout& l) {
        // The image is sized from the record, not from the current picture. The grey start value
        // occurs in neither screen pattern, so a pixel the composer skips shows up as a mismatch.
        std::vector<u32> image(static_cast<std::size_t>(l.image_width) * l.image_height, 0xFF777777u);
        gap_band_compose(image.data(), l, picture.data(), sub.data());
        return image;
    }
};

// What the stacked image must hold, worked out from the geometry alone: the
// top screen at its rows, the band's solid colour inside the screens' columns,
// black bars beside the centred screens, the sub screen scaled by s.
std::vector<u32> expected_stack(int w, int h, int gap, u32 colour) {
    const int s = h / 192;
    // For 682 x 384 with a gap of 32, s is 2, the height is 768 + 64 = 832, and the lower screen
    // starts at column (682 - 512) / 2 = 85.
    const int iw = w, ih = 2 * 192 * s + gap * s;
    const int sx = (w - 256 * s) / 2;
    std::vector<u32> out(static_cast<std::size_t>(iw) * ih);
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
            const bool inside = x >= sx && x < sx + 256 * s;
            u32 v;
            if (y < 192 * s)
                v = main_pixel(x, y);
            else if (y < 192 * s + gap * s)
                v = inside ? colour : 0xFF000000u;
            else if (sx > 0)
                v = inside ? sub_pixel((x - sx) / s, (y - 192 * s - gap * s) / s) : 0xFF000000u;
            else
                v = sub_pixel(x / (w / 256), (y - 192 * s - gap * s) / (h / 192));
            out[static_cast<std::size_t>(y) * iw + x] = v;
        }
    return out;
}

int mismatches(const std::vector<u32>& a, const std::vector<u32>& b, int width, std::string* first) {
    int n = 0;
    // Compares only the common length and describes the first difference; unequal sizes add one to
    // the result, so they can never pass as a match.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && n++ == 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "(%d,%d) %08x wants %08x", static_cast<int>(i % width),
                          static_cast<int>(i / width), a[i], b[i]);
            *first = buf;
        }
    return n + static_cast<int>(a.size() != b.size());
}

TEST_F(GapBand, StacksBothScreensAroundASolidBandForATableOfPictureSizes) {
    struct Case {
        double aspect;
        int scale, gap;
        int w, h;
    } cases[] = {
        {0.0, 1, 32, 256, 192},
        {0.0, 2, 32, 512, 384},
        {16.0 / 9.0, 2, 32, 682, 384},
        {16.0 / 9.0, 4, 20, 1364, 768},
        {0.0, 2, 0, 512, 384},
    };
    for (const Case& c : cases) {
        render_set_scale_and_aspect(c.aspect, c.scale);
        // The wide widths follow from 192 * 16 / 9 = 341.33 cut to 341 before scaling: 682 at
        // scale 2 and 1364 at scale 4, where scaling first would give 1365.
        ASSERT_EQ(picture_width, c.w);
        ASSERT_EQ(picture_height, c.h);
        paint_main();
        band(c.gap, 0, 0xFF2050A0u);
        // Taken only after the size and the band are set, because the record holds the values of
        // this moment.
        const ScreenLayout l = screen_layout_get();
        const std::vector<u32> got = compose(l);
        std::string where;
        EXPECT_EQ(mismatches(got, expected_stack(c.w, c.h, c.gap, 0xFF2050A0u), l.image_width, &where), 0)
            << c.w << "x" << c.h << " gap " << c.gap << ": " << where;
    }
}

TEST_F(GapBand, AResizeBetweenTwoFramesNeverWritesPastTheImage) {
    render_set_scale_and_aspect(0.0, 2);
    paint_main();
    band(32, 0, 0xFF00FF00u);
    // A copy by value, so the resize below does not change it.
    const ScreenLayout small = screen_layout_get();
    ASSERT_EQ(small.image_width, 512);
    // The window grows; a frame still holding the old record composes into an
    // image of the old size (AddressSanitizer guards its end) ...
    render_set_scale_and_aspect(16.0 / 9.0, 4);
    paint_main();
    // The picture is now 1364 wide, but the old record still describes 512 x 384 screens; the
    // result must be the picture's top left part at the old size, followed by the band and the
    // lower screen as before.
    std::vector<u32> old_image = compose(small);
    std::vector<u32> want_old = expected_stack(512, 384, 32, 0xFF00FF00u);
    std::string where;
    EXPECT_EQ(mismatches(old_image, want_old, 512, &where), 0) << where;
    // ... and the next frame's record follows the new size.
    const ScreenLayout big = screen_layout_get();
    EXPECT_EQ(big.image_width, 1364);
    EXPECT_EQ(big.image_height, 768 * 2 + 32 * 4);
    EXPECT_EQ(mismatches(compose(big), expected_stack(1364, 768, 32, 0xFF00FF00u), 1364, &where), 0) << where;
    // And shrinking back: the old big record against the small picture.
    render_set_scale_and_aspect(0.0, 1);
    // The record asks for 1364 columns while the picture now has 256. The store still holds the
    // pattern painted for the larger size, so column 300 tells whether the composer reads past the
    // current width.
    std::vector<u32> shrunk = compose(big);
    EXPECT_EQ(shrunk[0], main_pixel(0, 0));
    EXPECT_EQ(shrunk[300], 0xFF000000u);  // past the picture's 256 columns: black, not stale
}

TEST_F(GapBand, AmbientFillBlendsTheTwoEdgesSevenToOneDownToOneToSeven) {
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFFFF0000u;
            sub[y * 256 + x] = 0xFF0000FFu;
        }
    band(4, 1, 0, false, 4);
    // After a reset the next frame takes the edges as they are. Without it the smoothed edges
    // would still be on their way from an earlier test's colours and the exact values below would
    // not come out.
    gap_band_reset();
    const ScreenLayout l = screen_layout_get();
    const std::vector<u32> got = compose(l);
    // Row r weighs the upper edge 7 - 2r and the lower 1 + 2r, in eighths and rounded down. Row 0
    // has red 255 * 7 / 8 = 223 = 0xDF and blue 255 / 8 = 31 = 0x1F; row 1 has 159 and 95.
    const u32 rows[4] = {0xFFDF001Fu, 0xFF9F005Fu, 0xFF5F009Fu, 0xFF1F00DFu};
    for (int r = 0; r < 4; ++r)
        for (int x : {0, 100, 255}) EXPECT_EQ(got[static_cast<std::size_t>(192 + r) * 256 + x], rows[r]) << r << "," << x;
}

TEST_F(GapBand, AmbientFollowersClimbFromBlackToWhiteInFourFrames) {
    band(4, 1, 0, false, 4);
    const ScreenLayout l = screen_layout_get();
    // Both screens get the same colour, so the blend weights cancel out and the first band row
    // shows the smoothed edge alone. The lambda does not reset, since the state carried between
    // its calls is what is being measured.
    auto frame = [&](u32 colour) {
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = colour;
                sub[y * 256 + x] = colour;
            }
        return compose(l)[192 * 256 + 128] & 0xFF;
    };
    gap_band_reset();
    EXPECT_EQ(frame(0xFF000000u), 0u);
    // The distance to 255 shrinks from 255 to 32, 4, 1 and 0, about an eighth being left each
    // time. The last step matters: the follower must arrive at white and not stay at 254.
    const u32 climb[4] = {223, 251, 254, 255};
    for (u32 want : climb) EXPECT_EQ(frame(0xFFFFFFFFu), want);
}

TEST_F(GapBand, TheAmbientTraceListsBothEdgesRawAndSmoothedEachFrame) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_GAP_AMB_TRACE", "1");
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFFFF0000u;
                sub[y * 256 + x] = 0xFF0000FFu;
            }
        band(4, 1, 0, false, 4);
        gap_band_reset();
        const ScreenLayout l = screen_layout_get();
        StderrCapture err;
        compose(l);
        compose(l);
        auto list = [](const char* name, const char* colour) {
            std::string s = std::string(" ") + name + "=";
            // Each list has 24 entries. The edges are flat and do not change, so all entries are
            // equal and the smoothed lists match the raw ones in both frames.
            for (int j = 0; j < 24; ++j) s += (j ? "," : "") + std::string(colour);
            return s;
        };
        const std::string lists = list("t_raw", "ff0000") + list("t_out", "ff0000") + list("b_raw", "0000ff") +
                                  list("b_out", "0000ff") + "\n";
        c.contains(err.text(), "[ambtrace] f1" + lists, "the first frame's lists");
        c.contains(err.text(), "[ambtrace] f2" + lists, "the second frame counts on");
    });
}

// The band trace: a line per frame with the game's gap, the rows the layout
// draws, the engines' band rows and how many columns of each edge cross.
TEST_F(GapBand, TheBandTraceCountsTheCrossingColumnsOfEachEdgeEachFrame) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_BAND_TRACE", "1");
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFF646464u;
                sub[y * 256 + x] = 0xFF646464u;
            }
        band(32, 1, 0, false, 32);
        gap_band_reset();
        const ScreenLayout l = screen_layout_get();
        StderrCapture err;
        compose(l);
        // Row 0 of the lower screen is the one that touches the band, so index 5 is column 5 of
        // the lower edge.
        sub[5] = 0xFF848484u;  // column 5 of the lower edge steps
        sub[9] = 0xFF848484u;  // and column 9
        compose(l);
        const std::regex line(
            R"(\[band\] f(\d+) scene G 32 QV rows, layout draws 32 \(\d+ host\), upper engine writes band rows 0\.\.\d+, lower \d+\.\.31; crossers: upper edge (\d+)/256 columns, lower edge (\d+)/256\n)");
        const std::string text = err.text();
        std::string got;
        // A trace line that strays from the pattern is not matched and leaves its frame out of the
        // joined string, so the comparison checks the wording as well as the counts.
        for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator(); ++m)
            got += "f" + (*m)[1].str() + " " + (*m)[2].str() + "/" + (*m)[3].str() + ";";
        // A settled first frame; then two columns of the lower edge step.
        c.eq(got, std::string("f1 0/0;f2 0/2;"), "the frames' crossers in:\n" + text);
    });
}

TEST_F(GapBand, PeekDrawsTheHangingSpriteOnBlack) {
    w32(0x04000000, 0x1000);
    w16(0x05000200 + 2, bgr(31, 0, 0));
    tile4(0x06400000, 1, [](int, int) { return 1; });
    // With 32 tiles per tile row the 32 x 32 sprite uses tiles up to 100; giving them all index 1
    // makes it solid red.
    for (u32 t = 2; t < 128; ++t) tile4(0x06400000, t, [](int, int) { return 1; });
    oam(0, 0, 176, 0x8000 | 10, 1);  // 32 x 32 at (10, 176)
    band(32, 1, 0, true, 32);
    const ScreenLayout l = screen_layout_get();
    const std::vector<u32> got = compose(l);
    for (int r = 0; r < 32; ++r)
        for (int x : {9, 10, 41, 42}) {
            // The sprite spans rows 176 to 207 and the band begins at 192, so 16 rows hang into
            // it. Columns 9 and 42 lie just outside the sprite and must stay black although the
            // ambient fill is selected.
            const bool on = r < 16 && x >= 10 && x <= 41;
            EXPECT_EQ(got[static_cast<std::size_t>(192 + r) * 256 + x], on ? 0xFFFF0000u : 0xFF000000u) << r << "," << x;
        }
}

TEST_F(GapBand, ASettledEdgeColumnThatStepsGetsADiffMask) {
    band(32, 1, 0, false, 32);
    const ScreenLayout l = screen_layout_get();
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFF646464u;
            sub[y * 256 + x] = 0xFF646464u;
        }
    gap_band_reset();
    // The first frame after a reset has nothing to be compared with; it only sets the level from
    // which later steps are measured.
    compose(l);
    EXPECT_EQ(gap_edge_state().diff_mask[1][5], 0);
    sub[5] = 0xFF848484u;  // +32 in every channel on the lower edge's column 5
    compose(l);
    EXPECT_EQ(gap_edge_state().diff_mask[1][5], 255);
    EXPECT_EQ(gap_edge_state().diff_mask[1][6], 0);
    // Going back from 0x84 to 0x64 would itself count as a step, so the state is dropped before
    // the smaller step is measured.
    gap_band_reset();
    sub[5] = 0xFF646464u;
    compose(l);
    sub[5] = 0xFF6E6E6Eu;  // +10
    compose(l);
    EXPECT_EQ(gap_edge_state().diff_mask[1][5], 15);
    // A whole-edge fade is no crosser: the mask is dropped.
    for (int x = 0; x < 256; ++x) sub[x] = 0xFFA0A0A0u;
    // Column 5 moves from 0x6E to 0xA0, a step of 50 and so larger than the 32 that gave a full
    // mask. It still ends at 0, because the decision to drop is made for the edge as a whole.
    compose(l);
    EXPECT_TRUE(gap_edge_state().dropped[1]);
    EXPECT_EQ(gap_edge_state().diff_mask[1][5], 0);
}

// ---- gap art files ----

std::vector<unsigned char> bmp(int width, int height, int bits, u32 compression, int data_bytes = -1) {
    return gap_art_bmp(width, height, bits, compression, data_bytes);
}

// Runs the reader on the bytes through a temporary file and hands back what it printed. A non-null
// result belongs to the caller, who releases it with std::free.
u32* read_bmp(const std::vector<unsigned char>& bytes, int rows, std::string* err_text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Writing leaves the position at the end of the file; the reader has to start at the first
    // header byte.
    std::rewind(f);
    StderrCapture err;
    u32* out = gap_art_read_bmp(f, "art.bmp", rows, 7, true);
    *err_text = err.text();
    std::fclose(f);
    return out;
}

TEST(GapArt, ABottomUpHalfMagentaBitmapKeysHalfItsPixels) {
    std::vector<unsigned char> f = bmp(256, 32, 24, 0);
    for (int r = 0; r < 32; ++r)
        for (int x = 0; x < 256; ++x) {
            // Pixels begin after 14 + 40 = 54 header bytes. A row is 256 * 3 = 768 bytes, already
            // a multiple of 4, so no padding comes between rows.
            unsigned char* p = &f[54 + static_cast<std::size_t>(r) * 768 + x * 3];
            if (x < 128) {
                // Bytes are stored blue, green, red, so 255, 0, 255 is magenta, the colour the
                // reader turns into a fully zero pixel.
                p[0] = 255, p[1] = 0, p[2] = 255;
            } else {
                p[0] = static_cast<unsigned char>(r), p[1] = 2, p[2] = 3;  // blue = file row
            }
        }
    std::string err;
    u32* art = read_bmp(f, 32, &err);
    ASSERT_NE(art, nullptr) << err;
    // 128 of 256 columns in 32 rows are keyed: 4096 of 8192 pixels, hence 50.0%.
    EXPECT_EQ(err, "[gapart] scene 7: art.bmp, 256x32 24-bit bottom-up -> 256x32 band pixels, 4096 keyed (50.0%)\n");
    EXPECT_EQ(art[0], 0u);
    EXPECT_EQ(art[200], 0xFF03021Fu);           // output row 0 is the file's last row
    EXPECT_EQ(art[31 * 256 + 200], 0xFF030200u);
    std::free(art);
}

TEST(GapArt, ATopDownDoubleSizeBitmapTakesEverySecondPixelAndRow) {
    // A negative height marks rows stored from the top down, so here file row and picture row
    // agree.
    std::vector<unsigned char> f = bmp(512, -64, 32, 0);
    for (int r = 0; r < 64; ++r)
        for (int x = 0; x < 512; ++x) {
            unsigned char* p = &f[54 + static_cast<std::size_t>(r) * 2048 + x * 4];
            p[0] = static_cast<unsigned char>(x & 0xFF), p[1] = static_cast<unsigned char>(r), p[2] = static_cast<unsigned char>(x >> 8);
        }
    std::string err;
    u32* art = read_bmp(f, 32, &err);
    ASSERT_NE(art, nullptr) << err;
    // Column 400 is 0x190, stored as blue 0x90 and red 0x01, with row 6 in green. Averaging
    // neighbouring pixels instead of picking one would not give these values.
    EXPECT_EQ(art[3 * 256 + 200], 0xFF010690u);  // file row 6, file column 400
    std::free(art);
}

TEST(GapArt, DamagedOrUnsuitableFilesAreRefusedWithTheirLine) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char* line;
    };
    std::vector<unsigned char> not_bm = bmp(256, 32, 24, 0);
    not_bm[0] = 'X';
    std::vector<unsigned char> small_header = bmp(256, 32, 24, 0);
    // Byte 14 is the low byte of the DIB header's size field, which follows the 14-byte file
    // header.
    small_header[14] = 12;
    std::vector<unsigned char> far_offset = bmp(256, 32, 24, 0);
    // Byte 13 is the top byte of the little-endian pixel offset, so 54 becomes 0x7F000000 + 54 =
    // 2130706486, far past the end of the file.
    far_offset[13] = 0x7F;
    // The height 0x80000000 has no positive counterpart in a 32-bit int; the expected line prints
    // its size as 2147483648, so the reader must negate it in a wider or unsigned type. The 24576
    // bytes wanted are 256 * 32 * 3.
    Case cases[] = {
        {std::vector<unsigned char>(20, 'B'), "[gapart] scene 7: art.bmp is too short to be a BMP; the band falls back to the ambient fill\n"},
        {not_bm, "[gapart] scene 7: art.bmp does not start with BM; the band falls back to the ambient fill\n"},
        {small_header, "[gapart] scene 7: art.bmp has a 12-byte DIB header, wants at least 40 (BITMAPINFOHEADER); the band falls back to the ambient fill\n"},
        {bmp(256, 32, 8, 1), "[gapart] scene 7: art.bmp is 8-bit compression 1, wants 24-bit or 32-bit BI_RGB; the band falls back to the ambient fill\n"},
        {bmp(256, 33, 24, 0), "[gapart] scene 7: art.bmp is 256x33, wants 256x32 or 512x64 for G=32; the band falls back to the ambient fill\n"},
        {bmp(256, static_cast<int>(0x80000000u), 24, 0, 0), "[gapart] scene 7: art.bmp is 256x2147483648, wants 256x32 or 512x64 for G=32; the band falls back to the ambient fill\n"},
        {bmp(256, 32, 24, 0, 100), "[gapart] scene 7: art.bmp is truncated (wanted 24576 bytes of pixels at offset 54); the band falls back to the ambient fill\n"},
        {far_offset, "[gapart] scene 7: art.bmp is truncated (wanted 24576 bytes of pixels at offset 2130706486); the band falls back to the ambient fill\n"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(read_bmp(c.bytes, 32, &err), nullptr) << c.line;
        // Comparing the whole text also proves that a refused file prints one line and no more.
        EXPECT_EQ(err, c.line);
    }
}

TEST(GapArt, AMissingFileIsLookedForOncePerSceneAndRows) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The process id keeps parallel runs out of each other's directory.
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vornax_gapart_missing-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The working directory and the environment belong to the whole process, which is why this
        // case does not run among the other tests.
        std::filesystem::current_path(dir);
        env_unset("VORNAX_ASSET_ROOT");
        StderrCapture err;
        c.eq(gap_art_load(5, 32, false) == nullptr, true, "no art");
        // The second call must answer from the remembered miss: a new search would print the line
        // again and the text below would not match.
        c.eq(gap_art_load(5, 32, false) == nullptr, true, "no art again");
        c.eq(err.text(),
             std::string("[gapart] scene 5: no gap/scene_5.bmp beside the exe, under VORNAX_ASSET_ROOT or in the working "
                         "directory; peek's backdrop stays black\n"),
             "one line");
    });
}

}  // namespace
