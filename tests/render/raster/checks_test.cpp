// The raster A/B check of the banded renderer against the row renderer, and the
// renderer A/B check's switches over a stand-in card that draws nothing.
#include <gmock/gmock.h>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/raster/raster_checks.h"
#include "render/raster/raster_services.h"
#include "tests/render/raster/raster_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace rtest;

// Two renders of one list under the check: the verdict is NOFRAMES before them and PASS after
// them.
TEST_F(RasterTest, TheRasterCheckFindsTheBandsAgreeingWithTheRowRenderer) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_RASTER_AB", "1");
        c.eq(std::string(raster_ab_verdict()), std::string("NOFRAMES"), "before any frame");
        std::vector<FrameTriangle> list;
        // Each half of this rectangle has a box of about 291 x 191 = 55581 pixels, well above the
        // 16384 at which the frame driver goes from one lane to several, so the four threads asked
        // for below are really used.
        rect(list, 10, 10, 300, 200, 0.5f, 0xFFFF0000u, 1);
        rect(list, 100, 50, 400, 300, 0.3f, 0xFF00FF00u, 2);
        // The one translucent rectangle, alpha 12, nearest and overlapping both others, so the
        // comparison covers blending as well as opaque depth.
        rect(list, 50, 60, 200, 250, 0.2f, 0xFF0000FFu, 3, 1, 0, 12);
        StreamCapture err;
        raster_override_threads(4);
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        const std::string text = err.text();
        // One pass run is counted per frame, so the line with 1 run is the one printed after the
        // first of the two renders.
        c.contains(text, "[raster-ab] frame 1: 1 pass run(s) compared, 0 mismatching element(s) so far\n", "the periodic line");
        c.expect(text.find("MISMATCH") == std::string::npos, "no mismatch:\n" + text);
        c.eq(std::string(raster_ab_verdict()), std::string("PASS"), "the verdict");
        // (350, 100) lies in the second rectangle only, the others ending at x = 300 and x = 200,
        // so its colour is plain, unblended green.
        c.eq(picture[at(350, 100)], 0xFF00FF00u, "the picture is drawn as without the check");
    });
}

// The raster check's summary at exit: the frames, the pass runs and the
// verdict.
TEST_F(RasterTest, TheRasterCheckSumsUpAtExitWithItsVerdict) {
    // Only the covered pixel count is left open; the frame and run counts, all six mismatch counts
    // and the verdict must match exactly.
    const auto report = [](const std::string& err) {
        return std::regex_search(err, std::regex(R"(\[raster-ab\] summary over 2 frame\(s\), 2 pass run\(s\), \d+ covered pixel\(s\) in the reference: mismatches colour 0 depth 0 coverage 0 stencil 0 attrid 0 tlattr 0, frames with any 0 VERDICT=PASS\n)"));
    };
    // This style runs the test binary again for the child instead of only forking, so the child
    // does not inherit a process whose worker threads are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child has to end through std::exit, which runs the exit handlers; the matcher then gets
    // what it wrote to stderr.
    EXPECT_EXIT(
        {
            env_set("VORNAX_RASTER_AB", "1");
            std::vector<FrameTriangle> list;
            rect(list, 10, 10, 300, 200, 0.5f, 0xFFFF0000u, 1);
            raster_override_threads(4);
            raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
            raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(report));
}

// VORNAX_AA_STATS: a line every 300th frame and one at exit; with the frame
// times taken, a line of the means over every 30 frames.
TEST(RasterFrameReport, TheEdgeSmoothingStatsAndTheFrameTimesHaveTheirLines) {
    const auto report = [](const std::string& err) {
        const std::regex aa(R"(\[aa\] frame (\d+): mode \d+, \d+ frame\(s\) smoothed, \d+ pixel\(s\) rewritten; captures \d+, refused \d+, pre \d+, hash [0-9a-f]{16}\n)");
        std::string frames;
        // Every periodic line adds its frame number, so a missing, extra or repeated line changes
        // the string from "0;300;".
        for (auto m = std::sregex_iterator(err.begin(), err.end(), aa); m != std::sregex_iterator(); ++m)
            frames += (*m)[1].str() + ";";
        std::size_t perf = 0;
        // 301 frames hold ten whole groups of 30, with one frame left over that prints no line.
        for (std::size_t at = err.find("[perf] frame "); at != std::string::npos; at = err.find("[perf] frame ", at + 1)) ++perf;
        // The expected figures follow from the made-up times: frame 16 ms from start to start,
        // raster 10 from start to end, opaque 5 - 1 = 4, rest 8 - 5 = 3, aa 10 - 8 = 2. The
        // triangles are a sum, 30 x 100 = 3000, not a mean.
        return frames == "0;300;" &&
               std::regex_search(err, std::regex(R"(\[aa\] final: mode \d+, \d+ frame\(s\) smoothed, \d+ pixel\(s\) rewritten; captures performed \d+, armed but refused \d+, captures that read the pre-smoothing frame \d+, captured-bytes hash [0-9a-f]{16}\n)")) &&
               perf == 10 &&
               err.find("[perf] frame  16.00ms raster  10.00ms tris   3000 decodes 0.0 opaque   4.00ms rest   3.00ms aa   2.00ms\n") !=
                   std::string::npos;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The loop includes i = 300; ending at 299 would leave the second periodic line unprinted.
    EXPECT_EXIT(
        {
            env_set("VORNAX_AA_STATS", "1");
            for (u64 i = 0; i <= 300; ++i) {
                RasterFrameTimes t;
                t.timed = true;
                t.start_ns = i * 16000000u;
                // This first millisecond counts in the raster time but in none of the parts: 1 + 4
                // + 3 + 2 = 10.
                t.opaque_start_ns = t.start_ns + 1000000u;
                t.rest_start_ns = t.start_ns + 5000000u;
                t.rest_end_ns = t.start_ns + 8000000u;
                t.end_ns = t.start_ns + 10000000u;
                t.triangles = 100;
                raster_frame_report(t);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(report));
}

// A card that draws nothing and says it drew: the renderer check compares the
// software's opaque pass with it on the frames its switches pick.
int g_empty_card_frames = 0;
// The count is never reset; the exact totals expected below hold because each test that installs
// this pass does so in a fresh process.
bool empty_card_pass(const CardFrameRequest&) {
    ++g_empty_card_frames;
    return true;
}

// The card frames whose comparison line was printed, as "0,2,".
std::string compared_frames(const std::string& err) {
    // Matching as far as "cover IoU" keeps other lines with the same tag from counting as
    // comparisons.
    const std::regex line(R"(\[renderer-ab\] frame (\d+) cover IoU )");
    std::string frames;
    for (auto m = std::sregex_iterator(err.begin(), err.end(), line); m != std::sregex_iterator(); ++m)
        frames += (*m)[1].str() + ",";
    return frames;
}

struct EveryCase {
    const char* name;
    const char* every;  // VORNAX_RENDERER_AB_EVERY, null for unset
    const char* compared;
};

// WithParamInterface adds only GetParam; TestWithParam would bring in a second ::testing::Test
// base beside the fixture's.
class RendererAbEvery : public RasterTest, public ::testing::WithParamInterface<EveryCase> {};

// The switches are read when the card's pass is installed, as the program
// does; five card frames are drawn and the compared ones are named by their
// lines.
TEST_P(RendererAbEvery, PicksTheCardFramesThatAreCompared) {
    const EveryCase k = GetParam();
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_RENDERER_AB", "1");
        // Unsetting it explicitly keeps a value inherited from the caller's environment out of the
        // default case.
        if (k.every) env_set("VORNAX_RENDERER_AB_EVERY", k.every);
        else env_unset("VORNAX_RENDERER_AB_EVERY");
        c.expect(raster_set_card_opaque_pass(empty_card_pass), "the check is on with the card's pass");
        std::vector<FrameTriangle> list;
        rect(list, 10, 10, 300, 200, 0.5f, 0xFFFF0000u, 1);
        StreamCapture err;
        // Card frames are numbered from 0, so these are 0 to 4: a step of 3 picks 0 and 3, and the
        // default of 30 picks only 0.
        for (int frame = 0; frame < 5; ++frame) draw(list);
        const std::string text = err.text();
        raster_set_card_opaque_pass(nullptr);
        // The step thins out the comparisons, not the card's drawing, so the count is 5 in every
        // case.
        c.eq(g_empty_card_frames, 5, "the card is asked for every frame");
        c.eq(compared_frames(text), std::string(k.compared), "the compared card frames; the lines were:\n" + text);
    });
}

// Zero and negative steps act as 1, while text that is no number, the empty string included, falls
// back to 30. The names become parts of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Switch, RendererAbEvery,
                         ::testing::Values(EveryCase{"ZeroIsEveryFrame", "0", "0,1,2,3,4,"},
                                           EveryCase{"NegativeIsEveryFrame", "-4", "0,1,2,3,4,"},
                                           EveryCase{"One", "1", "0,1,2,3,4,"},
                                           EveryCase{"Two", "2", "0,2,4,"},
                                           EveryCase{"Three", "3", "0,3,"},
                                           EveryCase{"UnsetIsThirty", nullptr, "0,"},
                                           EveryCase{"UnparsableIsThirty", "often", "0,"},
                                           EveryCase{"EmptyIsThirty", "", "0,"}),
                         [](const ::testing::TestParamInfo<EveryCase>& i) { return std::string(i.param.name); });

// Unset, the check stays off: the card draws each frame alone and nothing is
// compared.
TEST_F(RasterTest, TheRendererCheckIsOffWhenItsSwitchIsUnset) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_unset("VORNAX_RENDERER_AB");
        // A step of 0 would compare every frame if the check were on, so the silence below is due
        // to the main switch alone.
        env_set("VORNAX_RENDERER_AB_EVERY", "0");
        // The result tells whether the check is on, not whether the pass was installed: it is
        // false here, yet the card is still called for both frames.
        c.expect(!raster_set_card_opaque_pass(empty_card_pass), "off when unset");
        c.expect(!renderer_ab_read_switches(), "still off when read again");
        std::vector<FrameTriangle> list;
        rect(list, 10, 10, 300, 200, 0.5f, 0xFFFF0000u, 1);
        StreamCapture err;
        draw(list);
        draw(list);
        const std::string text = err.text();
        raster_set_card_opaque_pass(nullptr);
        c.eq(g_empty_card_frames, 2, "the card draws every frame");
        // This looks for the bare tag, so any line of the check fails the test, not just a
        // comparison.
        c.expect(text.find("[renderer-ab]") == std::string::npos, "no check line:\n" + text);
        c.eq(std::string(renderer_ab_verdict()), std::string("NOFRAMES"), "nothing compared");
    });
}

}  // namespace
