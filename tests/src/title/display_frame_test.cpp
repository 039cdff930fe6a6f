// The title display's video memory clear on screen: 128 sprites that engine A
// composes before the clear show nothing after it, with their graphics and
// palette loaded again and sprites switched on. Compiled apart from the other
// title tests (the 2D engines have a BgLayer of their own).
#include <gtest/gtest.h>

#include "render/picture/picture_geometry.h"
#include "src/title/display.h"
#include "src/title/engine.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/support/game_heap.h"

namespace {

struct ClearFrame : twodtest::TwodTest {
    const u16 red = twodtest::bgr(31, 0, 0);

    // Sprite graphics and palette as a page load writes them, sprites on.
    void load_sprites() {
        title::Display::SetupMain();
        twodtest::tile4(0x06400000, 1, [](int, int) { return 1; });
        twodtest::w16(0x05000202, red);
        twodtest::w32(0x04000000, 0x10000 | 0x1000);
    }
    u32 red_pixels() {
        picture.assign(picture.size(), kSentinel);
        enga_compose_frame(picture.data());
        u32 n = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) n += at(x, y) == qv_color_to_host(red);
        return n;
    }
};

TEST_F(ClearFrame, NoMainScreenSpriteShowsAfterTheClear) {
    load_sprites();
    for (int i = 0; i < 128; ++i) twodtest::oam(0, i, static_cast<u16>((i / 16) * 24), static_cast<u16>((i % 16) * 16), 1);
    ASSERT_EQ(red_pixels(), 128u * 64u);
    title::Display::ClearVram();
    load_sprites();
    EXPECT_EQ(red_pixels(), 0u);
    for (u32 i = 0; i < 512; ++i) EXPECT_EQ(twodtest::r16(0x07000000 + 2 * i), i % 2 ? 0u : 192u) << i;
}

}  // namespace
