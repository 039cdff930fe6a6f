// The name tags: the message font decoded from VRAM, the outlined text and its
// blending and clipping, the projection and the adventure's fade.
#include <gtest/gtest.h>

#include <vector>

#include "render/twod/name_tags.h"
#include "render/twod/twod_services.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/support/frame_camera.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

// The game's side, as these tests set it.
namespace {
}  // namespace
namespace {
// The message font's width table: every glyph 5 pixels wide.
struct FontWidths {
    u8 widths[256];
    TestGameData data;
    FontWidths() {
        for (u8& w : widths) w = 5;
        data.bind("text.font_widths", widths);
    }
} g_font_widths;
}  // namespace
// The frame's camera: the identity view, a projection whose w is the view's
// z, and the whole 256 x 192 viewport.
static void set_frame_camera(bool on) {
    if (!on) return withdraw_frame_camera();
    s32 view[12] = {};
    view[0] = view[4] = view[8] = 4096;
    float projection[16] = {};
    projection[0] = projection[5] = 1.0f;
    projection[11] = 1.0f;  // w = z
    const int viewport[4] = {0, 0, 256, 192};
    publish_frame_camera(view, projection, viewport);
}

namespace {

using namespace twodtest;

class NameTags : public ComposeTest {
protected:
    void SetUp() override {
        TwodTest::SetUp();
        // Engine A in a text mode with BG3's characters at 0x06010000.
        w32(0x04000000, 0);
        w16(0x0400000E, 4 << 2);
        tag_font_reset_for_tests();
        set_frame_camera(false);
    }
    // 'A' is font index 10: tile 10 for its top half, tile 42 for its bottom.
    static void font_a() {
        tile4(0x06010000, 10, [](int c, int r) { return c == 2 && r == 3 ? 1 : 0; });
        tile4(0x06010000, 42, [](int, int) { return 0; });
    }
};

TEST_F(NameTags, TheFontWaitsForVramThenDecodesOnce) {
    StderrCapture err;
    EXPECT_FALSE(tag_font_decode());
    font_a();
    EXPECT_TRUE(tag_font_decode());
    tile4(0x06010000, 10, [](int, int) { return 0; });
    EXPECT_TRUE(tag_font_decode());  // kept, never refreshed
    // The decode is told once, with the VRAM it came from.
    EXPECT_EQ(err.text(),
              "[tag] the ROM's message font is decoded from VRAM 06010000: 8x16 glyphs, 32-tile rows, widths from "
              "data_0208f074\n");
}

TEST_F(NameTags, TextIsOutlinedCentredBlendedAndClippedToTheTarget) {
    font_a();
    ASSERT_TRUE(tag_font_decode());
    std::vector<u32> px(40 * 20, 0xFF000080u);
    const TagTarget t{px.data(), 40, 30, 20};  // columns 30..39 lie outside the picture
    // "A" is 5 wide at size 1: drawn from x 10 - 2 = 8; its ink is at (8 + 2, 3).
    tag_text_draw(t, 10, 0, "A", 1, 0xFFFFFFFFu, 255);
    EXPECT_EQ(px[3 * 40 + 10], 0xFFFFFFFFu);
    EXPECT_EQ(px[2 * 40 + 9], 0xFF000000u);
    EXPECT_EQ(px[4 * 40 + 11], 0xFF000000u);
    EXPECT_EQ(px[3 * 40 + 12], 0xFF000080u);
    // Size 2 near the right edge: the blocks stop at column 29.
    tag_text_draw(t, 26, 10, "AA", 2, 0xFFFFFFFFu, 255);  // the second A's ink block at column 30
    EXPECT_EQ(px[16 * 40 + 29], 0xFF000000u);  // outline block
    for (int y = 0; y < 20; ++y)
        for (int x = 30; x < 40; ++x) EXPECT_EQ(px[y * 40 + x], 0xFF000080u) << x << "," << y;
    // Half alpha over the background.
    std::fill(px.begin(), px.end(), 0xFF000000u);
    tag_text_draw(t, 10, 0, "A", 1, 0xFFFFFFFFu, 128);
    EXPECT_EQ(px[3 * 40 + 10], 0xFF808080u);
    std::fill(px.begin(), px.end(), 0xFF000000u);
    tag_text_draw(t, 10, 0, "A", 1, 0xFFFFFFFFu, 0);
    EXPECT_EQ(px[3 * 40 + 10], 0xFF000000u);
}

TEST_F(NameTags, TheAdventureFadesWithDistance) {
    EXPECT_EQ(tag_adventure_alpha(512.0), 255);
    EXPECT_EQ(tag_adventure_alpha(1792.0), 128);
    EXPECT_EQ(tag_adventure_alpha(3072.0), 0);
}

TEST_F(NameTags, ProjectionNeedsTheFrameMatricesAndAPointInFront) {
    const s32 ahead[3] = {0, 0, 10 * 8 * 4096};
    const s32 behind[3] = {0, 0, -10 * 8 * 4096};
    float x = 0, y = 0, w = 0;
    EXPECT_FALSE(world_to_picture(ahead, &x, &y, &w));
    set_frame_camera(true);
    ASSERT_TRUE(world_to_picture(ahead, &x, &y, &w));
    EXPECT_FLOAT_EQ(x, 128.0f);
    EXPECT_FLOAT_EQ(y, 96.0f);
    EXPECT_FLOAT_EQ(w, 10.0f);
    EXPECT_FALSE(world_to_picture(behind, &x, &y, &w));
    set_frame_camera(false);
}

}  // namespace
