// The dual-screen layout: the decision and its lines, the geometry, the
// letterbox rectangle, the window-to-picture and window-to-touch mappings and
// the layout self-test.
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "tests/support/fresh_process.h"

namespace {

// One box of bw x bh, the content shape cw x ch to fit into it, and the rectangle expected back.
struct FitCase {
    int bw, bh, cw, ch;
    int x, y, w, h;
};

// The largest rectangle of the content's shape is centred in the box, with fractions dropped. For
// 1100 x 700 and 512 x 384 the height limits: 700 * 512 / 384 = 933 wide, and (1100 - 933) / 2 =
// 83 on the left.
TEST(LayoutFitRect, LetterboxesAndPillarboxesAndRefusesEmptySizes) {
    const FitCase cases[] = {
        {1024, 768, 512, 384, 0, 0, 1024, 768},     // same shape
        {1100, 700, 512, 384, 83, 0, 933, 700},     // box wider: bars left and right
        {1024, 900, 512, 384, 0, 66, 1024, 768},    // box taller: bars above and below
        {1920, 1080, 1364, 1536, 480, 0, 959, 1080},
        {3, 1000, 1368, 768, 0, 499, 3, 1},         // a sliver still gets one row
        {0, 768, 512, 384, 0, 0, 0, 0},
        {1024, 768, 512, -1, 0, 0, 0, 0},
    };
    for (const FitCase& c : cases) {
        // Starting from -9 shows that a refused size still writes its outputs: the last two cases
        // expect zeros, not values left untouched.
        int x = -9, y = -9, w = -9, h = -9;
        layout_fit_rect(c.bw, c.bh, c.cw, c.ch, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.bw << "x" << c.bh;
        EXPECT_EQ(y, c.y) << c.bw << "x" << c.bh;
        EXPECT_EQ(w, c.w) << c.bw << "x" << c.bh;
        EXPECT_EQ(h, c.h) << c.bw << "x" << c.bh;
    }
}

// The first call of dual_screen_layout() latches the answer, so a request counts if it comes
// before that call and is reported and dropped after it. The latch lives as long as the process,
// hence a fresh one here.
TEST(LayoutDecision, FirstReaderDecidesFromTheProposalWhenTheSwitchIsUnset) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_DUAL_SCREEN");
        // Text still buffered in stdout would otherwise be flushed into the capture.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        dual_screen_request(true);
        c.eq(dual_screen_layout(), 1, "layout");
        std::string out = testing::internal::GetCapturedStdout();
        c.contains(out, "[sub] layout: STACKED, both QV screens full size (default stacked, VORNAX_DUAL_SCREEN unset)\n",
                   "decision line");
        StderrCapture err;
        dual_screen_request(false);
        c.contains(err.text(), "  [sub] stacked layout already latched at 1; the request for 0 is IGNORED (it arrived after the first reader)\n",
                   "ignored request");
        c.eq(dual_screen_layout(), 1, "layout after the late request");
    });
}

// With the switch set, the proposal of true loses. A value that is not a number, "abc", gives the
// same inset layout and the same log text as "0".
TEST(LayoutDecision, TheSwitchForcesTheLayoutAndASceneChangeCannotMoveIt) {
    for (const char* value : {"0", "abc"}) {
        EXPECT_IN_FRESH_PROCESS([value](Checks& c) {
            env_set("VORNAX_DUAL_SCREEN", value);
            dual_screen_request(true);
            std::fflush(stdout);
            testing::internal::CaptureStdout();
            c.eq(dual_screen_layout(), 0, std::string("layout for ") + value);
            // The return value tells whether the layout moved, not whether the proposal did; a
            // forced layout reports false and logs that its answer stands.
            c.eq(dual_screen_scene_changed(true), false, "scene change");
            std::string out = testing::internal::GetCapturedStdout();
            c.contains(out, "(default stacked, VORNAX_DUAL_SCREEN=0 forces it off)", "forced off");
            c.contains(out, "[sub] layout: the scene changed and the answer did not (corner inset panel, VORNAX_DUAL_SCREEN forces it)\n",
                       "unchanged answer");
        });
    }
}

// Unlike a late request, a scene change can move a layout that is already latched, as long as the
// switch is unset.
TEST(LayoutDecision, ASceneChangeMovesAnUnforcedLayout) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_DUAL_SCREEN");
        // Nothing is latched yet, so nothing moves and the result is false, but the proposal is
        // kept for the first reader below.
        c.eq(dual_screen_scene_changed(true), false, "before the first reader");
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        c.eq(dual_screen_layout(), 1, "the moved proposal decides");
        c.eq(dual_screen_scene_changed(false), true, "stacked to inset");
        c.eq(dual_screen_layout(), 0, "now inset");
        std::string out = testing::internal::GetCapturedStdout();
        c.contains(out, "[sub] layout: the scene changed and so does the presentation: STACKED, both QV screens full size -> corner inset panel (proposal inset)\n",
                   "change line");
    });
}

TEST(LayoutGeometry, ScreensBandAndColumnsFollowThePictureSize) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Scale 4 makes a console screen 1024 x 768. It is centred in the 1364 wide picture, (1364
        // - 1024) / 2 = 170, and two of them stacked are 1536 rows high.
        render_set_scale_and_aspect(16.0 / 9.0, 4);  // 1364 x 768
        ScreenLayout l = screen_layout_get();
        c.eq(l.scale, 4, "scale");
        c.eq(l.image_width, 1364, "width");
        c.eq(l.image_height, 1536, "height");
        c.eq(l.screen_x, 170, "screen x");
        c.eq(l.screen_width, 1024, "screen width");
        c.eq(l.bottom_y, 768, "bottom row");
        int generation = screen_layout_generation();
        ScreenLayoutBand band;
        // The gap is given in console rows and grows with the scale: 32 * 4 = 128 more image rows,
        // which also push the bottom screen from 768 to 896.
        band.gap_rows = 32;
        screen_layout_set_band(band);
        l = screen_layout_get();
        c.eq(l.image_height, 1664, "height with the band");
        c.eq(l.bottom_y, 896, "bottom row with the band");
        c.eq(screen_layout_generation(), generation + 1, "generation after the height changed");
        band.gap_rows = 500;
        screen_layout_set_band(band);
        c.eq(screen_layout_get().gap_rows, 96, "band clamped");
        // The clamped gap has to go before the next geometry, or its rows would be added to the
        // height expected there.
        band.gap_rows = 0;
        screen_layout_set_band(band);
        // 684 rows hold 684 / 192 = 3 whole console scales, so a screen is 768 x 576 and the image
        // 2 * 576 = 1152 high, not twice the picture's 684.
        render_set_scale_and_aspect(2.0, 4);  // 1368 x 684
        l = screen_layout_get();
        c.eq(l.scale, 3, "scale of a capped picture");
        c.eq(l.screen_x, 300, "its screen x");
        c.eq(l.screen_width, 768, "its screen width");
        c.eq(l.image_height, 1152, "its image height");
    });
}

TEST(LayoutMapping, ClientPointsLandOnTheTopScreenTheBottomScreenOrBeside) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 2);  // 512 x 384, image 512 x 768
        c.eq(dual_screen_layout(), 1, "stacked");
        // The image drawn at twice its size, 100 pixels from the left.
        layout_publish_present(100, 0, 1024, 1536, 512, 768);
        // Client (100, 768) is image (0, 384), the first row of the bottom screen. Touch points
        // are in console pixels, so the far corner, image (511, 767), becomes (511 / 2, 383 / 2) =
        // (255, 191).
        int tx = -1, ty = -1;
        c.expect(layout_client_to_touch(100, 768, &tx, &ty), "top-left pixel of the bottom screen is on it");
        c.eq(tx, 0, "tx");
        c.eq(ty, 0, "ty");
        // A miss still writes the nearest valid coordinate, so callers must look at the result and
        // not at tx alone.
        c.expect(!layout_client_to_touch(99, 768, &tx, &ty), "one pixel left is off it");
        c.eq(tx, 0, "tx beside");
        c.expect(layout_client_to_touch(1123, 1535, &tx, &ty), "bottom-right pixel");
        c.eq(tx, 255, "tx bottom-right");
        c.eq(ty, 191, "ty bottom-right");
        c.expect(!layout_client_to_touch(600, 767, nullptr, nullptr), "the last top row is not the touch screen");
        int sx = 0, sy = 0;
        // Scaling alone would put x at (50 - 100) / 2 = -25; the expected -1 marks a point before
        // the rectangle, whatever its distance.
        layout_client_to_source(50, -3, &sx, &sy, nullptr, nullptr);
        c.eq(sx, -1, "left of the rectangle");
        c.eq(sy, -1, "above the rectangle");
        int px = -1, py = -1;
        // Top screen points are in picture pixels, not console pixels: the clamped row below is
        // 383, not 191.
        c.expect(layout_client_to_top(101, 1, &px, &py), "top screen");
        c.eq(px, 0, "px");
        c.expect(!layout_client_to_top(101, 800, &px, &py), "the bottom screen is not the top one");
        c.eq(py, 383, "py clamped");
    });
}

// With no rectangle published, the client point is divided by the zoom and the fraction dropped:
// 201 / 2 = 100.
TEST(LayoutMapping, WithoutARectangleTheInsetLayoutDividesByTheZoom) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_DUAL_SCREEN");
        layout_set_fallback_zoom(2);
        int sx = 0, sy = 0, sw = 0, sh = 0;
        layout_client_to_source(300, 201, &sx, &sy, &sw, &sh);
        c.eq(sx, 150, "x");
        c.eq(sy, 100, "y");
        c.eq(sw, 1368, "source width");
        c.eq(sh, 768, "source height");
        c.expect(!layout_client_to_touch(300, 201, nullptr, nullptr), "no touch in the inset layout");
    });
}

// One value of the self-test switch and what it should test; count includes the current image.
struct SelftestCase {
    const char* value;
    std::string sizes;  // the sizes tested, in order
    int count;
};

TEST(LayoutSelftest, EverySizeOfTheListPassesAndTheCurrentImageIsAdded) {
    // "1" selects a built-in list, an upper-case X separates as well as a lower-case one, and an
    // unreadable entry ends the list, so the 1280x720 after "foo" is not tested. "2" names no size
    // and leaves the current image alone.
    const SelftestCase cases[] = {
        {"1", "1027x578 1920x1080 3440x1440 512x768 ", 4},
        {"1920x1080,1280X720", "1920x1080 1280x720 512x768 ", 3},
        {"1920x1080,foo,1280x720", "1920x1080 512x768 ", 2},
        {"2", "512x768 ", 1},
    };
    for (const SelftestCase& sc : cases) {
        EXPECT_IN_FRESH_PROCESS([&sc](Checks& c) {
            env_set("VORNAX_DUAL_SCREEN", "1");
            env_set("VORNAX_LAYOUT_SELFTEST", sc.value);
            render_set_scale_and_aspect(0.0, 2);
            dual_screen_layout();
            // Recognisable values, so that the last check can tell whether the self-test put the
            // published rectangle back after using its own.
            layout_publish_present(7, 8, 9, 10, 11, 12);
            StderrCapture err;
            layout_selftest();
            std::string text = err.text();
            std::string tested;
            // The prefix is 11 characters long; the word after it, up to the next space, is the
            // size that line reports. Joining them checks the order as well as the set.
            for (std::size_t at = text.find("[layoutst] "); at != std::string::npos; at = text.find("[layoutst] ", at + 1))
                tested += text.substr(at + 11, text.find(' ', at + 11) - at - 11) + " ";
            c.eq(tested, sc.sizes, std::string("sizes for ") + sc.value);
            c.contains(text, "LAYOUT SELFTEST: PASS " + std::to_string(sc.count) + "/" + std::to_string(sc.count) + "\n",
                       "summary");
            c.expect(text.find("FAIL") == std::string::npos, "no size fails:\n" + text);
            const PresentRect& r = layout_present_rect();
            c.expect(r.present_x == 7 && r.present_height == 10 && r.source_height == 12, "the rectangle is restored");
        });
    }
}

}  // namespace
