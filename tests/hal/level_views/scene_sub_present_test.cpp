// A scene frame's sub screen: the scene step composes it once and places it by
// the layout; the windowed presenter then builds the stacked image from the
// sub picture that composition scanned out and does not compose again (a second
// pass would darken the picture twice under a fade).
#include <gtest/gtest.h>

#include <algorithm>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/frame/world/world_render.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/screen_compose.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/layout_services.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/card_mount.h"

namespace {

constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kHalf = 0xFF808080u;  // white after one darken fade of 8/16

TEST(SceneSubPresent, ComposedOnceAndPlacedByTheLayout) {
    struct Case {
        const char* dual;
        bool stacked;
    };
    for (const Case& k : {Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(k.dual);
        Record r;
        ChildRun run = run_boot_child({{"VORNAX_DUAL_SCREEN", k.dual}}, r, [&](Record& rec) {
            // A cartridge without the sub screen's files: its panel keeps its
            // plain colours.
            mount_world_cart({{"BUILDTIME", Bytes(40, 'x')}});
            u32* picture = host_picture();
            const int w = picture_width, h = picture_height;
            for (int y = 0; y < h; ++y) std::fill(picture + y * PICTURE_STRIDE, picture + y * PICTURE_STRIDE + w, kWhite);
            set_reg(0x05000400, 0x7C00, 2);     // engine B's backdrop: blue
            set_reg(0x04001000, 0x10000);       // engine B displays its layers
            set_reg(0x04000050, 3u << 6, 2);    // engine A darkens ...
            set_reg(0x04000054, 8, 2);          // ... by half
            rec.values[0] = static_cast<u64>(dual_screen_layout());
            subscreen_scene_present(picture, w, h);
            rec.values[1] = sub_picture_is_ready();
            rec.values[2] = sub_panel_drawn(nullptr, nullptr, nullptr, nullptr);
            rec.values[3] = sub_screen_last_picture() ? sub_screen_last_picture()[0] : 0;
            rec.values[4] = picture[0];
            scene_present(nullptr, k.stacked ? 1 : 0, picture);
            rec.values[5] = picture[0];
            rec.values[6] = stacked_image_compose(picture) != nullptr;
        });
        EXPECT_CHILD_RAN(run, r);
        ASSERT_EQ(r.values[0], k.stacked ? 1u : 0u) << run.err;
        EXPECT_EQ(r.values[1], 1u) << "the sub screen was scanned out";
        EXPECT_EQ(r.values[2], k.stacked ? 0u : 1u) << "the inset panel only in the inset layout";
        EXPECT_EQ(r.values[3] & 0xFFFFFFu, 0x0000FFu) << std::hex << r.values[3];
        EXPECT_EQ(r.values[4], kHalf) << std::hex << r.values[4] << " the fade ran once in the step";
        EXPECT_EQ(r.values[5], kHalf) << std::hex << r.values[5] << " the presenter did not compose again";
        EXPECT_EQ(r.values[6], k.stacked ? 1u : 0u) << "the stacked image comes from the scanned-out sub picture";
    }
}

}  // namespace
