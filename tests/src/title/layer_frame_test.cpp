// A layer of the title engine on screen: a synthetic map shifted through a map
// window by a pixel offset that is not a whole tile, uploaded and scrolled by
// a layer list, and composed by engine A from the console's registers and
// memory; the frame matches a reference worked out from the source map. The
// 2D engines have a BgLayer of their own: this file names the engine's by its
// namespace and is compiled apart from the other title tests.
#include <gtest/gtest.h>

#include <vector>

#include "render/picture/picture_geometry.h"
#include "src/title/engine.h"
#include "src/title/layers.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u32 kHeap = 1u << 20;

struct LayerFrame : twodtest::TwodTest {
    void SetUp() override {
        TwodTest::SetUp();
        ASSERT_NE(game_heap::install(game_heap::region<kHeap>(), kHeap), nullptr);
        title::Engine::ResetHooks();
    }
    void TearDown() override {
        game_heap::uninstall();
        TwodTest::TearDown();
    }
};

TEST_F(LayerFrame, ShiftedWindowComposesAsTheReference) {
    using twodtest::bgr;
    constexpr u16 kWidth = 32, kHeight = 24;
    const u16 colours[5] = {bgr(2, 2, 2), bgr(31, 0, 0), bgr(0, 31, 0), bgr(0, 0, 31), bgr(31, 31, 0)};
    // Tiles 1-4 of BG1 (characters at 0x06004000), each one solid palette index.
    for (u32 t = 1; t <= 4; ++t) twodtest::tile4(0x06004000, t, [t](int, int) { return static_cast<int>(t); });
    for (u32 i = 0; i < 5; ++i) twodtest::w16(0x05000000 + 2 * i, colours[i]);
    twodtest::w16(0x0400000A, 1u << 2 | 2u << 8);  // BG1: char block 1, screen block 2

    auto* source = static_cast<u16*>(title::Engine::AllocZeroed(2u * kWidth * kHeight));
    auto src = [](u32 c, u32 r) { return static_cast<u16>(1 + (c / 4 + r / 3) % 4); };
    for (u32 r = 0; r < kHeight; ++r)
        for (u32 c = 0; c < kWidth; ++c) source[r * kWidth + c] = src(c, r);
    auto* map = static_cast<u16*>(title::Engine::AllocZeroed(2u * kWidth * kHeight));
    title::BgLayer* layer = title::BgLayer::New(map, 1, 0, kWidth, kHeight);
    ASSERT_NE(layer, nullptr);
    layer->source = source;
    title::BgLayer::ShiftWindow(layer, -19, 5, 0);  // three tiles left, then 5 pixels of fine offset
    title::BgLayerList* list = title::BgLayerList::New(1, 0xF);
    title::BgLayerList::Append(list, layer);
    title::BgLayerList::Apply(list);
    twodtest::w32(0x04000000, 0x10000 | 0x200);
    enga_compose_frame(picture.data());

    int wrong = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            // The scroll of -5 pixels on each axis shows map pixel (x - 5, y - 5).
            const u32 mx = static_cast<u32>(x - 5) & 255, my = static_cast<u32>(y - 5) & 255;
            const u32 c = mx / 8, r = my / 8;
            const u16 tile = r < kHeight && c + 3 < kWidth ? src(c + 3, r) : 0;
            const u32 want = qv_color_to_host(colours[tile]);
            if (at(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << at(x, y) << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
