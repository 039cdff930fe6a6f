// The minimap arrows' redraw: captured runs are spread over the panel's width
// with their lowest row just above the panel, at the picture's scale; an empty
// capture draws nothing.
#include "render/twod/twod_internal.h"
#include "tests/render/twod/compose_fixture.h"

namespace {

using namespace twodtest;

class MinimapArrows : public ComposeTest {
protected:
    void SetUp() override {
        TwodTest::SetUp();
        // A pass without arrows: no capture and no baseline of an earlier test's arrows.
        minimap_capture_begin();
        minimap_arrows_draw(picture.data(), 512, 384, 0, 0, 1, 1);
    }
};

TEST_F(MinimapArrows, RunsAreSpreadAboveThePanel) {
    render_set_scale_and_aspect(0.0, 2);  // 512 x 384: s = 2
    minimap_capture_begin();
    for (int x = 10; x <= 12; ++x) {
        minimap_capture_pixel(x, 150, 0xFFAA0000u);
        minimap_capture_pixel(x, 151, 0xFFBB0000u);
    }
    minimap_capture_pixel(100, 151, 0xFF00CC00u);
    minimap_capture_pixel(101, 151, 0xFF00DD00u);
    minimap_arrows_draw(picture.data(), 512, 384, 300, 200, 128, 96);
    // Run 0 (centre 11) at the panel's left edge, run 1 (centre 101) at its right.
    EXPECT_EQ(at(298, 196), 0xFFAA0000u);
    EXPECT_EQ(at(303, 197), 0xFFAA0000u);
    EXPECT_EQ(at(298, 199), 0xFFBB0000u);
    EXPECT_EQ(at(297, 199), kSentinel);
    EXPECT_EQ(at(304, 199), kSentinel);
    EXPECT_EQ(at(426, 198), 0xFF00CC00u);
    EXPECT_EQ(at(429, 199), 0xFF00DD00u);
    EXPECT_EQ(at(426, 196), kSentinel);
    EXPECT_EQ(at(300, 200), kSentinel) << "nothing on the panel itself";
    // Cleared at the next pass's start: nothing more is drawn.
    std::fill(picture.begin(), picture.end(), kSentinel);
    minimap_capture_begin();
    minimap_arrows_draw(picture.data(), 512, 384, 300, 200, 128, 96);
    EXPECT_EQ(at(298, 196), kSentinel);
}

TEST_F(MinimapArrows, RunsStayInsideThePicture) {
    render_set_scale_and_aspect(0.0, 2);
    minimap_capture_begin();
    for (int x = 0; x < 6; ++x) minimap_capture_pixel(x, 180, 0xFF0000EEu);
    // One run, centred on the panel, but the panel sits at the right edge: the
    // run is moved left to end at the picture's last column.
    minimap_arrows_draw(picture.data(), 512, 384, 500, 300, 20, 80);
    EXPECT_EQ(at(511, 298), 0xFF0000EEu);
    EXPECT_EQ(at(500, 298), 0xFF0000EEu);
    EXPECT_EQ(at(499, 298), kSentinel);
    minimap_capture_begin();
}

}  // namespace
