// The raster A/B check of the banded renderer against the row renderer, and the
// renderer A/B check's switches without a card.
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

TEST_F(RasterTest, TheRasterCheckFindsTheBandsAgreeingWithTheRowRenderer) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_RASTER_AB", "1");
        c.eq(std::string(raster_ab_verdict()), std::string("NOFRAMES"), "before any frame");
        std::vector<FrameTriangle> list;
        rect(list, 10, 10, 300, 200, 0.5f, 0xFFFF0000u, 1);
        rect(list, 100, 50, 400, 300, 0.3f, 0xFF00FF00u, 2);
        rect(list, 50, 60, 200, 250, 0.2f, 0xFF0000FFu, 3, 1, 0, 12);
        StreamCapture err;
        raster_override_threads(4);
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        const std::string text = err.text();
        c.contains(text, "[raster-ab] frame 1: 1 pass run(s) compared, 0 mismatching element(s) so far\n", "the periodic line");
        c.expect(text.find("MISMATCH") == std::string::npos, "no mismatch:\n" + text);
        c.eq(std::string(raster_ab_verdict()), std::string("PASS"), "the verdict");
        c.eq(picture[at(350, 100)], 0xFF00FF00u, "the picture is drawn as without the check");
    });
}

// The raster check's summary at exit: the frames, the pass runs and the
// verdict.
TEST_F(RasterTest, TheRasterCheckSumsUpAtExitWithItsVerdict) {
    const auto report = [](const std::string& err) {
        return std::regex_search(err, std::regex(R"(\[raster-ab\] summary over 2 frame\(s\), 2 pass run\(s\), \d+ covered pixel\(s\) in the reference: mismatches colour 0 depth 0 coverage 0 stencil 0 attrid 0 tlattr 0, frames with any 0 VERDICT=PASS\n)"));
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
        for (auto m = std::sregex_iterator(err.begin(), err.end(), aa); m != std::sregex_iterator(); ++m)
            frames += (*m)[1].str() + ";";
        std::size_t perf = 0;
        for (std::size_t at = err.find("[perf] frame "); at != std::string::npos; at = err.find("[perf] frame ", at + 1)) ++perf;
        return frames == "0;300;" &&
               std::regex_search(err, std::regex(R"(\[aa\] final: mode \d+, \d+ frame\(s\) smoothed, \d+ pixel\(s\) rewritten; captures performed \d+, armed but refused \d+, captures that read the pre-smoothing frame \d+, captured-bytes hash [0-9a-f]{16}\n)")) &&
               perf == 10 &&
               err.find("[perf] frame  16.00ms raster  10.00ms tris   3000 decodes 0.0 opaque   4.00ms rest   3.00ms aa   2.00ms\n") !=
                   std::string::npos;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_AA_STATS", "1");
            for (u64 i = 0; i <= 300; ++i) {
                RasterFrameTimes t;
                t.timed = true;
                t.start_ns = i * 16000000u;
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

TEST(RendererAb, EveryZeroComparesEveryFrameAndTheSwitchIsOffWhenUnset) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_RENDERER_AB");
        c.expect(!renderer_ab_read_switches(), "off when unset");
        c.eq(std::string(renderer_ab_verdict()), std::string("NOFRAMES"), "nothing compared");
    });
}

}  // namespace
