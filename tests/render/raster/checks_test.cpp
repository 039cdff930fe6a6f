// The raster A/B check of the banded renderer against the row renderer, and the
// renderer A/B check's switches without a card.
#include <string>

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

TEST(RendererAb, EveryZeroComparesEveryFrameAndTheSwitchIsOffWhenUnset) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_RENDERER_AB");
        c.expect(!renderer_ab_read_switches(), "off when unset");
        c.eq(std::string(renderer_ab_verdict()), std::string("NOFRAMES"), "nothing compared");
    });
}

}  // namespace
