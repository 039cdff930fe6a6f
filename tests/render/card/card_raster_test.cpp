// The graphics-card raster path on a headless OpenGL context (EGL surfaceless,
// Mesa's software renderer, no display): the opaque part of a synthetic frame
// drawn on the card and checked against the processor's by the renderer A/B
// check, the one-way fall-back after a forced failure, a device that will not
// start, and the card vertex record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/low_arena.h"
#include "render/card/card_raster.h"
#include "render/gx/gx.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_checks.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_shade.h"
#include "render/render_setup.h"
#include "tests/render/raster/raster_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using rtest::at;
using rtest::kPixels;

// Counts every position where the part begins, overlaps included. The tests use it to show that a
// message came exactly once, which a plain search cannot.
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// Has to run before renderer_read_env(), which is when the tests let the renderer take up these
// variables. Without a display variable the context cannot depend on the desktop the tests run on.
void headless() {
    env_unset("DISPLAY");
    env_unset("WAYLAND_DISPLAY");
    env_set("VORNAX_RENDERER", "1");
}

// Overlapping opaque rectangles at several depths, a textured one, a translucent
// one drawn by the processor afterwards, and a back face that is culled.
struct Frame {
    // Declared beside the list that draws from it, so the texture lives as long as the triangles
    // do.
    rtest::Texture texture{8, 8};
    std::vector<FrameTriangle> list;
    Frame() {
        // A two-colour checkerboard, so that a texel lookup off by one in either direction changes
        // the colour.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) texture(x, y) = (x + y) % 2 ? 0xFFC08040u : 0xFF2060A0u;
        rtest::rect(list, 20, 20, 200, 150, 0.6f, 0xFFFF0000u, 1);
        rtest::rect(list, 80, 60, 260, 180, 0.4f, 0xFF00FF00u, 2);
        rtest::rect(list, 40, 100, 120, 170, 0.2f, 0xFFFFFFFFu, 3);
        // rect() appends two triangles, so the last two entries are the white rectangle just
        // added. Its corners get one texel per 10 pixels: x 40 to 120 becomes s 0 to 8, and y 100
        // to 170 becomes t 0 to 7.
        for (std::size_t k = list.size() - 2; k < list.size(); ++k) {
            rtest::textured(list[k], texture, 3);
            for (FrameVertex& v : list[k].v) {
                v.s = (v.x - 40) / 10;
                v.t = (v.y - 100) / 10;
            }
        }
        list.push_back(rtest::tri({150, 10, 0.1f, 0xFF0000FFu}, {240, 90, 0.3f, 0xFFFFFF00u}, {130, 120, 0.5f, 0xFF00FFFFu}, 4));
        rtest::rect(list, 100, 30, 180, 90, 0.1f, 0xFF8080FFu, 5, 1, 0, 16);
        FrameTriangle back = rtest::tri({300, 20, 0.1f}, {300, 80, 0.1f}, {360, 20, 0.1f}, 6);
        back.face = 1;  // its area is negative: only back faces would draw it
        list.push_back(back);
    }
};

// Starts both renderers from the same plain state. It switches edge smoothing off, so a test that
// wants smoothing must turn it on after this call.
void prepare() {
    render_set_scale_and_aspect(0.0, 0);
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(0);
}

TEST(CardPath, TheCardDrawsTheOpaquePassWithinTheCheckTolerances) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        headless();
        env_set("VORNAX_RENDERER_AB", "1");
        env_set("VORNAX_RENDERER_AB_EVERY", "0");
        prepare();
        Frame f;
        std::vector<u32> software(kPixels, 0xFF000000u), card(kPixels, 0xFF000000u);
        // The reference is drawn before renderer_read_env(), while the processor still does all
        // the drawing.
        raster_render_triangles(software.data(), f.list.data(), static_cast<int>(f.list.size()));
        // Opened before the environment is read, so the renderer's start line is part of the
        // captured text.
        StreamCapture err;
        renderer_read_env();
        raster_render_triangles(card.data(), f.list.data(), static_cast<int>(f.list.size()));
        // Drawing twice over the same picture still compares with one software draw: the
        // translucent rectangle (x 100 to 180, y 30 to 90) lies wholly on the opaque red one (20
        // to 200, 20 to 150), which repaints its ground before the blend.
        raster_render_triangles(card.data(), f.list.data(), static_cast<int>(f.list.size()));
        const std::string text = err.text();
        c.eq(renderer_frames_drawn(), 2LL, "frames drawn on the card");
        c.expect(!renderer_failed(), "the card path is running:\n" + text);
        c.contains(text, "[renderer] the 3D picture is drawn by \"", "the start line");
        c.contains(text, "(WARP, the software device Windows ships)", "Mesa's software renderer is the WARP device");
        c.eq(count(text, "[renderer-ab] frame "), 2, "every card frame is compared");
        // The lines count frames from 0, so the second of the two draws is frame 1.
        c.contains(text, "[renderer-ab] frame 1 cover IoU ", "the second frame's line");
        c.eq(std::string(renderer_ab_verdict()), std::string("PASS"), "the verdict; the lines were:\n" + text);
        // Inside the shapes the two pictures agree within the tolerance.
        const int points[][2] = {{30, 30}, {150, 70}, {250, 170}, {60, 120}, {110, 140}, {170, 50}, {140, 60}, {320, 40}, {5, 5}};
        // The points lie inside the shapes, their overlaps and the background, clear of the edges,
        // where the two rasterizers may cover different pixels. The shifts 0, 8 and 16 compare the
        // colour bytes and leave alpha out.
        for (const auto& p : points) {
            const u32 a = card[at(p[0], p[1])], b = software[at(p[0], p[1])];
            int worst = 0;
            for (int sh = 0; sh < 24; sh += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)));
            // Two steps per channel leave room for rounding in interpolation and blending.
            c.expect(worst <= 2, "pixel (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + ") card " +
                                     std::to_string(a) + " software " + std::to_string(b));
        }
        // Only the red rectangle reaches this point, since the others begin further right, so an
        // exact colour can be asked for.
        c.eq(card[at(30, 30)], 0xFFFF0000u, "the red rectangle");
        // Inside the back-facing triangle: 20 right of and 20 below its corner at (300, 20), whose
        // legs are 60 long. Black here means it was culled, not missed.
        c.eq(card[at(320, 40)], 0xFF000000u, "the culled back face is not drawn");
    });
}

// One way to make the card path fail: the switch to set, the line that announces it, and the
// reason quoted in the fall-back line.
struct ForcedCase {
    const char* variable;
    const char* forcing_line;
    const char* reason;
};

class ForcedFailure : public testing::TestWithParam<ForcedCase> {};

// Draws one reference on the processor, one frame on the card, and then two more frames that must
// match the reference bit for bit. Two are needed to show that the path stays off and does not try
// the card again.
TEST_P(ForcedFailure, TurnsThePathOffOnceAndTheProcessorDrawsTheNextFrames) {
    const ForcedCase fc = GetParam();
    EXPECT_IN_FRESH_PROCESS([fc](Checks& c) {
        headless();
        env_set(fc.variable, "1");
        prepare();
        Frame f;
        std::vector<u32> software(kPixels, 0xFF000000u), picture(kPixels, 0xFF000000u);
        raster_render_triangles(software.data(), f.list.data(), static_cast<int>(f.list.size()));
        StreamCapture err;
        renderer_read_env();
        raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
        // Both switches are set to 1, so the failure comes only after one frame has been finished
        // on the card.
        c.eq(renderer_frames_drawn(), 1LL, "the first frame is drawn on the card");
        for (int frame = 0; frame < 2; ++frame) {
            // Whole pictures are compared below, so each frame must start from the same black as
            // the reference, without pixels left by the card.
            std::fill(picture.begin(), picture.end(), 0xFF000000u);
            raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
            c.expect(picture == software, "frame " + std::to_string(frame + 2) + " is the processor's picture");
        }
        const std::string text = err.text();
        c.eq(renderer_frames_drawn(), 1LL, "no later frame is drawn on the card");
        c.expect(renderer_failed() && !renderer_gpu_active(), "the path is off for the run");
        // Three frames were drawn in all, so a count of 1 shows that the line is not repeated for
        // each frame.
        c.eq(count(text, fc.forcing_line), 1, "the forcing line");
        c.eq(count(text, std::string("[renderer] the graphics card cannot draw the 3D picture (") + fc.reason +
                             "). This run draws it the ordinary way; nothing else changes.\n"),
             1, "the fall-back line, once:\n" + text);
    });
}

// The names are picked by position, so the lambda must keep the order of the two values. A third
// case would need a name of its own, as test names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(
    Switches, ForcedFailure,
    testing::Values(ForcedCase{"VORNAX_RENDERER_FAIL_AFTER",
                               "[renderer] VORNAX_RENDERER_FAIL_AFTER=1 reached after 1 frame(s); forcing the fallback on purpose\n",
                               "a test asked for it"},
                    ForcedCase{"VORNAX_RENDERER_FAIL_READBACK",
                               "[renderer] VORNAX_RENDERER_FAIL_READBACK=1 reached after 1 frame(s); forcing a readback failure on purpose\n",
                               "a test asked the readback to fail"}),
    [](const testing::TestParamInfo<ForcedCase>& i) { return i.index == 0 ? std::string("FailAfter") : std::string("FailReadback"); });

// Differs from the forced failures above in that not even the first frame reaches the card. The
// comparison is switched on as well, to show that it reports NOFRAMES and not a pass when there
// was nothing to compare.
TEST(CardPath, ADeviceThatWillNotStartLeavesEveryFrameToTheProcessor) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        headless();
        env_set("VORNAX_RENDERER_FAIL_DEVICE", "1");
        env_set("VORNAX_RENDERER_AB", "1");
        prepare();
        Frame f;
        std::vector<u32> software(kPixels, 0xFF000000u), picture(kPixels, 0xFF000000u);
        raster_render_triangles(software.data(), f.list.data(), static_cast<int>(f.list.size()));
        StreamCapture err;
        renderer_read_env();
        raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
        const std::string text = err.text();
        // Exact equality, with no tolerance: a single pixel merged from the card could break it.
        c.expect(picture == software, "the processor's picture");
        c.contains(text, "[renderer] VORNAX_RENDERER_FAIL_DEVICE is set; pretending no device exists\n", "the pretending line");
        c.contains(text, "(no Direct3D device would start). This run draws it the ordinary way", "the fall-back line");
        c.eq(std::string(renderer_ab_verdict()), std::string("NOFRAMES"), "nothing was compared");
    });
}

// The check variable makes the renderer print a line for a frame whose two readbacks differ, so
// the test passes on silence.
TEST(CardPath, TheBoxReadbackMergesWhatTheWholePictureReadbackMerges) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        headless();
        env_set("VORNAX_RENDERER_RBCHECK", "1");
        prepare();
        Frame f;
        std::vector<u32> picture(kPixels, 0xFF000000u);
        StreamCapture err;
        renderer_read_env();
        for (int frame = 0; frame < 3; ++frame)
            raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
        const std::string text = err.text();
        // Needed beside the search below: if the card path were off, no difference would be
        // printed either.
        c.eq(renderer_frames_drawn(), 3LL, "frames drawn on the card");
        c.expect(text.find("[renderer-rbcheck] frame ") == std::string::npos, "no frame differs:\n" + text);
        c.eq(picture[at(30, 30)], 0xFFFF0000u, "the whole-picture result stays");
    });
}

// Follows the number of texture bytes held through three draws: 256 with the first texture, 768
// with both, and 256 again after the flush.
TEST(CardPath, ATextureCacheFlushEmptiesTheCardsTextureTable) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        headless();
        prepare();
        // Two sizes, 8 x 8 x 4 = 256 and 16 x 8 x 4 = 512 bytes, so the total tells which textures
        // are held.
        rtest::Texture a(8, 8, 0xFF808080u), b(16, 8, 0xFF404040u);
        std::vector<FrameTriangle> list;
        rtest::rect(list, 10, 10, 100, 100, 0.5f, 0xFFFFFFFFu, 1);
        for (FrameTriangle& t : list) {
            rtest::textured(t, a);
            // Both triangles of the rectangle carry the same id, and the expected 256 bytes show
            // that they share one upload. The other texture gets a different id below.
            t.card_id = 5;
        }
        std::vector<u32> picture(kPixels, 0xFF000000u);
        StreamCapture err;
        renderer_read_env();
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        c.eq(renderer_texture_bytes(), u64{8 * 8 * 4}, "one texture held");
        // Copies the first rectangle with its texture and id, so the next draw uses both textures.
        // The new rectangle's triangles are then entries 2 and 3.
        std::vector<FrameTriangle> two = list;
        rtest::rect(two, 200, 10, 300, 100, 0.5f, 0xFFFFFFFFu, 2);
        for (std::size_t k = 2; k < 4; ++k) {
            rtest::textured(two[k], b);
            two[k].card_id = 6;
        }
        raster_render_triangles(picture.data(), two.data(), static_cast<int>(two.size()));
        c.eq(renderer_texture_bytes(), u64{8 * 8 * 4 + 16 * 8 * 4}, "a second texture is uploaded, the first reused");
        texcache_flush();
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        // Not 0, because the draw after the flush has already uploaded the texture it needs.
        // Without the flush the total would still be 768.
        c.eq(renderer_texture_bytes(), u64{8 * 8 * 4}, "after the flush only the texture in use is uploaded again");
        c.eq(picture[at(50, 50)], 0xFF808080u, "the texture is drawn");
        // The picture is not cleared between draws and the last list does not touch this area, so
        // the colour comes from the second draw.
        c.eq(picture[at(250, 50)], 0xFF000000u | 0x404040u, "the other one is still in the picture from before");
    });
}

TEST(CardSmoothing, TheCardsEdgeSmoothingGivesTheProcessorsPicture) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        headless();
        // Asks for smoothing on the card outright. The test after this one leaves the variable
        // unset and gets the processor.
        env_set("VORNAX_RENDERER_AA", "1");
        prepare();
        raster_set_edge_smoothing(1);
        Frame f;
        std::vector<u32> software(kPixels, 0xFF000000u), picture(kPixels, 0xFF000000u);
        raster_render_triangles(software.data(), f.list.data(), static_cast<int>(f.list.size()));
        // A running total that already includes the software frame. Taking it here lets the
        // subtraction below count the card's frame alone.
        const u64 processor_pixels = raster_edge_smooth_pixels();
        StreamCapture err;
        renderer_read_env();
        // The card draws the opaque pass and smooths; the processor's smoothing of
        // the card's own picture is the reference.
        raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
        const std::string text = err.text();
        c.eq(renderer_frames_smoothed(), 1LL, "the frame was smoothed on the card");
        // The card's own picture before smoothing. It serves as the input of the reference, so
        // differences between card and processor in the opaque pass cannot disturb the comparison.
        const u32* before = raster_unsmoothed_picture();
        c.expect(before != nullptr, "the frame was smoothed");
        if (before) {
            // Starts as a full copy, because smoothing rewrites only edge pixels and the rest must
            // already hold the unsmoothed colours.
            std::vector<u32> reference(before, before + kPixels);
            const u64 n = raster_edge_smooth_reference(before, reference.data(), raster_coverage_buffer(), 512, 384);
            // Without edges both pictures would match trivially and the checks below would prove
            // nothing.
            c.expect(n > 0, "the frame has edges to smooth");
            c.eq(raster_edge_smooth_pixels() - processor_pixels, n, "pixels rewritten on the card");
            long long differ = 0;
            for (int y = 0; y < 384; ++y)
                for (int x = 0; x < 512; ++x) differ += picture[at(x, y)] != reference[at(x, y)];
            // No tolerance here, unlike the drawing test: both sides smooth the same input, so
            // each pixel has to agree.
            c.eq(differ, 0LL, "pixels that differ from the processor's rule");
        }
        c.expect(text.find("edge smoothing goes back to the processor") == std::string::npos, "no fall-back:\n" + text);
    });
}

TEST(CardSmoothing, AutomaticSmoothingOnManyProcessorsStaysOnTheProcessor) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        headless();
        prepare();
        raster_set_edge_smoothing(1);
        Frame f;
        std::vector<u32> picture(kPixels, 0xFF000000u);
        StreamCapture err;
        renderer_read_env();
        raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
        // A second frame gives the decision line a chance to be printed again, which the count of
        // 1 rules out.
        raster_render_triangles(picture.data(), f.list.data(), static_cast<int>(f.list.size()));
        const std::string text = err.text();
        c.eq(count(text, "[renderer] edge smoothing: "), 1, "the decision is printed once:\n" + text);
        // Mesa's software renderer is the WARP device: the processor smooths.
        c.contains(text, "[renderer] edge smoothing: on the processor, which is faster here (", "the decision");
        // The text between the two matched pieces is left unchecked, so the test does not depend
        // on what is printed there.
        c.contains(text, ", WARP)\n", "the device is named");
        c.eq(renderer_frames_smoothed(), 0LL, "nothing is smoothed on the card");
    });
}

// The first vertex is at (100, 50) with depth 0.5, texel (4, 2) and w 2, in a 400 x 200 picture.
// The other two vertices are zero because only index 0 is converted.
TEST(CardVertex, TheRecordCarriesClipPositionScaledTexelsColourAlphaAndAttributes) {
    rtest::Texture t(16, 8);
    FrameTriangle f = rtest::tri({100, 50, 0.5f, 0xFF204060u, 4, 2, 2}, {0, 0, 0}, {0, 0, 0}, 9, 0, 2, 0);
    rtest::textured(f, t);
    f.texel_scale = 2;
    const CardVertex v = card_vertex(f, 0, 400, 200, 1);
    // Works out to (0.5 - 1) x 2 = -1, and the next line to (1 - 0.5) x 2 = 1, as rows count
    // downwards but clip space points up. The card divides by w = 2, which gives -0.5 and 0.5.
    EXPECT_FLOAT_EQ(v.position[0], (2.0f / 400 * 100 - 1) * 2);
    EXPECT_FLOAT_EQ(v.position[1], (1 - 2.0f / 200 * 50) * 2);
    // Half the depth times w, 0.5 x 0.5 x 2 = 0.5, which is 0.25 after the division.
    EXPECT_FLOAT_EQ(v.position[2], 0.5f * 0.5f * 2);
    EXPECT_FLOAT_EQ(v.position[3], 2);
    // Texel 4 at scale 2 in a texture 16 wide gives 0.5, and texel 2 in a height of 8 also gives
    // 0.5. Leaving out texel_scale would halve both.
    EXPECT_FLOAT_EQ(v.uv[0], 4 * 2 / 16.0f);
    EXPECT_FLOAT_EQ(v.uv[1], 2 * 2 / 8.0f);
    EXPECT_FLOAT_EQ(v.rgb[0], 0x20);
    EXPECT_FLOAT_EQ(v.rgb[2], 0x60);
    EXPECT_FLOAT_EQ(v.alpha, 31);
    // The triangle's id 9 plus 64. The second record, with mode 0 and no texture, carries the 9
    // alone.
    EXPECT_FLOAT_EQ(v.attributes, 9 + 64);
    f.mode = 0;
    f.alpha = 12;
    f.pixels = nullptr;
    const CardVertex u = card_vertex(f, 0, 400, 200, 1);
    EXPECT_FLOAT_EQ(u.attributes, 9);
    EXPECT_FLOAT_EQ(u.alpha, 12);
    // Without pixels there is no texture size to divide by, so the coordinate has to come out as 0
    // although the vertex still holds texel 4.
    EXPECT_FLOAT_EQ(u.uv[0], 0);
}

// Cuts a 5 x 3 rectangle at (3, 2) out of a picture 40 wide. Each pixel holds its own x in red and
// y in green, so the bytes tell where they were read from. Rows of 15 bytes are padded to 16.
TEST(RasterBmp, ARectangleIsWrittenBottomUpAsTwentyFourBitRowsPaddedToFourBytes) {
    std::vector<u32> picture(40 * 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) picture[static_cast<std::size_t>(y * 40 + x)] = 0xFF000000u | static_cast<u32>(x << 16 | y << 8 | 7);
    const std::string path = testing::TempDir() + "/rect.bmp";
    raster_write_bmp(path.c_str(), picture.data(), 40, 3, 2, 5, 3);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Larger than the 102 bytes expected, so a file that is too long shows up in the size check
    // and is not cut to fit.
    std::vector<u8> b(200);
    b.resize(std::fread(b.data(), 1, b.size(), file));
    std::fclose(file);
    ASSERT_EQ(b.size(), 54u + 16u * 3u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[18], 5);
    EXPECT_EQ(b[22], 3);
    EXPECT_EQ(b[28], 24);
    // The first row is the rectangle's bottom row (y 4), pixel x 3: blue, green, red.
    EXPECT_EQ(b[54], 7);
    // The rectangle covers rows 2 to 4, so the first file row has green 4, and its leftmost pixel
    // has red 3.
    EXPECT_EQ(b[55], 4);
    EXPECT_EQ(b[56], 3);
    EXPECT_EQ(b[54 + 15], 0) << "padding";
    // Rows start 16 bytes apart, so the third begins at 54 + 32. Its second byte is green, which
    // is 2 for the top row.
    EXPECT_EQ(b[54 + 32 + 1], 2) << "the last row is the top one";
}

}  // namespace
