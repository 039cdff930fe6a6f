// The title engine on screen: a synthetic map shifted through a map window by
// a pixel offset that is not a whole tile, uploaded and scrolled by a layer
// list, and a synthetic sprite tree emitted into a sprite buffer copied to
// OAM, each composed by engine A from the console's registers and memory; the
// frames match references worked out from the source map and from the tree's
// own positions. The 2D engines have a BgLayer of their own: this file names
// the engine's by its namespace and is compiled apart from the other title
// tests.
#include <gtest/gtest.h>

#include <vector>

#include "render/picture/picture_geometry.h"
#include "src/title/engine.h"
#include "src/title/layers.h"
#include "src/title/sprite_tree.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/src/title/title_block.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u32 kHeap = 1u << 20;

struct LayerFrame : twodtest::TwodTest {
    void SetUp() override {
        TwodTest::SetUp();
        title_block::make_current();
        ASSERT_NE(game_heap::install(game_heap::region<kHeap>(), kHeap), nullptr);
        title::Engine::ResetHooks();
    }
    void TearDown() override {
        game_heap::uninstall();
        title_block::clear();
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
    list->Append(layer);
    list->Apply();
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

TEST_F(LayerFrame, AnEmittedSpriteTreeComposesAsTheReference) {
    using twodtest::bgr;
    const u16 colours[4] = {0, bgr(31, 0, 0), bgr(0, 31, 0), bgr(0, 0, 31)};
    for (u32 i = 1; i < 4; ++i) twodtest::w16(0x05000200 + 2 * i, colours[i]);
    // OBJ tiles 0-3 solid red; tile 4 green on its left half, blue on its right.
    for (u32 t = 0; t < 4; ++t) twodtest::tile4(0x06400000, t, [](int, int) { return 1; });
    twodtest::tile4(0x06400000, 4, [](int c, int) { return c < 4 ? 2 : 3; });

    // The cartridge's cells: a 16x16 entry of tiles 0-3, an 8x8 entry of tile 4.
    struct Cells {
        u16 square[3], small[3];
        title::SpriteCell cells[2];
        P32<const title::SpriteCell> frames[2];
        u16 durations[1];
        title::CellAnim anims[2];
    };
    auto* d = static_cast<Cells*>(title::Engine::AllocZeroed(sizeof(Cells)));
    const u16 square[3] = {0x0000, 0x4000, 0x0000}, small[3] = {0x0000, 0x0000, 0x0004};
    for (int k = 0; k < 3; ++k) {
        d->square[k] = square[k];
        d->small[k] = small[k];
    }
    d->cells[0] = {d->square, 1};
    d->cells[1] = {d->small, 1};
    d->durations[0] = 1;
    for (int k = 0; k < 2; ++k) {
        d->frames[k] = &d->cells[k];
        d->anims[k] = {&d->frames[k], d->durations, 0, 0, 1};
    }
    auto node = [&](int anim, s32 x, s32 y) {
        title::SpriteNode* n = title::SpriteNode::New(1);
        n->anims[0] = &d->anims[anim];
        n->x = x * 4096;
        n->y = y * 4096;
        return n;
    };
    // root (100, 60) -> A (square at +0) -> B (small, flipped, 40 right and 4 down of A);
    // root -> C (hidden) -> D (would be at 10, 10).
    title::SpriteNode* root = title::SpriteNode::New(0);
    root->x = 100 * 4096;
    root->y = 60 * 4096;
    root->priority = title::SpriteNode::kInherit;
    title::SpriteNode* a = node(0, 0, 0);
    title::SpriteNode* b = node(1, 40, 4);
    b->flip = title::SpriteNode::kFlipH;
    title::SpriteNode* c = node(0, -90, -50);
    c->visible = 0;
    title::SpriteNode* dd = node(0, 0, 0);
    root->AddChild(a);
    a->AddChild(b);
    root->AddChild(c);
    c->AddChild(dd);

    title::SpriteEntry buffer[title::kSpriteBufferEntries];
    for (auto& e : buffer) {
        e[0] = 0x0200;  // disabled
        e[1] = e[2] = e[3] = 0;
    }
    ASSERT_EQ(title::SpriteTree::Emit(buffer, root, 0), 2u);
    for (u32 i = 0; i < title::kSpriteBufferEntries; ++i)
        for (u32 k = 0; k < 4; ++k) twodtest::w16(0x07000000 + 8 * i + 2 * k, buffer[i][k]);
    twodtest::w32(0x04000000, 0x10000 | 0x1000 | 0x10);  // sprites on, 1D tile mapping
    enga_compose_frame(picture.data());

    int wrong = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            u32 want = kSentinel;
            if (x >= 100 && x < 116 && y >= 60 && y < 76) want = qv_color_to_host(colours[1]);
            // B at 140 - 8: the flip turns the tile round, blue first.
            if (x >= 132 && x < 140 && y >= 64 && y < 72) want = qv_color_to_host(colours[x < 136 ? 3 : 2]);
            if (at(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << at(x, y) << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
    for (title::SpriteNode* n : {dd, c, b, a, root}) title::SpriteNode::Delete(n);
    title::Engine::Free(d);
}

}  // namespace
