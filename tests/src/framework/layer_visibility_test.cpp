// The visible-layer bytes: each engine keeps its own, and any engine number
// but 0 is the sub engine's.
#include <gtest/gtest.h>

#include "render/twod/twod_services.h"
#include "src/framework/layer_visibility.h"

namespace {

TEST(LayerVisibility, EachEngineKeepsItsOwnByte) {
    struct Case {
        int engine;
        u8 mask;
        u8 main, sub;
    } const cases[] = {
        {0, 0x11, 0x11, 0x00},
        {1, 0x18, 0x11, 0x18},
        {0, 0x1F, 0x1F, 0x18},
        {5, 0x04, 0x1F, 0x04},  // any engine but 0 is the sub engine
        {-1, 0x00, 0x1F, 0x00},
    };
    game_display_layer_mask_set(0, 0);
    game_display_layer_mask_set(1, 0);
    for (const Case& c : cases) {
        game_display_layer_mask_set(c.engine, c.mask);
        EXPECT_EQ(game_display_layer_mask(0), c.main) << c.engine;
        EXPECT_EQ(game_display_layer_mask(1), c.sub) << c.engine;
    }
}

}  // namespace
