// The title display on screen. The video memory clear: 128 sprites that
// engine A composes before the clear show nothing after it, with their
// graphics and palette loaded again and sprites switched on. A file-select
// page: synthetic page sprites and background widgets built into the sprite
// set, stepped through the engine's frames, drawn in the display's order and
// uploaded by the display callback, composed by both engines from the console
// ranges against a reference worked out from the layout rows. Compiled apart
// from the other title tests (the 2D engines have a BgLayer of their own).
#include <gtest/gtest.h>

#include "render/picture/picture_geometry.h"
#include "render/twod/engb.h"
#include "src/title/display.h"
#include "src/title/engine.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/src/title/title_block.h"
#include "tests/support/game_heap.h"

namespace {

struct ClearFrame : twodtest::TwodTest {
    const u16 red = twodtest::bgr(31, 0, 0);

    void SetUp() override {
        TwodTest::SetUp();
        title_block::make_current();
    }
    void TearDown() override {
        title_block::clear();
        TwodTest::TearDown();
    }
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

#include "src/title/effect_fader.h"
#include "src/title/page_sprites.h"
#include "src/title/sprite_set.h"
#include "tests/src/title/screen_fixture.h"

namespace {

// The engine record of the screen tests, held beside the 2D engines' fixture.
struct EngineHolder : screen_fixture::ScreenTest {
    void TestBody() override {}
};

struct FileSelectFrame : twodtest::TwodTest {
    EngineHolder engine;
    std::vector<u32> sub = std::vector<u32>(kQvCells, 0);

    void SetUp() override {
        TwodTest::SetUp();
        title_block::make_current();
        engine.SetUp();
    }
    void TearDown() override {
        engine.TearDown();
        title_block::clear();
        TwodTest::TearDown();
    }
};

struct Box {
    s32 x, y;
};

TEST_F(FileSelectFrame, APageOfSpritesAndWidgetsComposesAsTheReference) {
    using namespace title;
    using screen_fixture::tables;
    // The page sprites' layouts: sprite n slides down 40 pixels to (8 + 24n, 20 + 16n).
    for (u32 n = 0; n < 9; ++n) {
        tables().sprites[n].layout = {1, static_cast<s16>(8 + 24 * n), static_cast<s16>(20 + 16 * n), 0, -40};
        tables().sprites[n].chars_record = 0;
    }
    for (u16& base : tables().char_bases) base = 0;
    tables().layers[5].priority = 3;  // the flash layer behind every sprite

    // The engine's display as its init leaves it, then the file select's layout.
    Display::ClearVram();
    Display::SetupMain();
    Display::SetupSub();
    engine.make_engine(5, 0);
    engine.make_sprite_set();
    Display::Layout(6);
    Display::ShowBackgrounds(3);
    // The sub engine's display on, as the scene's display set-up leaves it.
    twodtest::w32(0x04001000, static_cast<u32>(io_read(0x04001000, 4)) | 0x10000);

    // The graphics the page loads would bring: every sprite tile solid index 1,
    // the flash tile (768 of sub BG1's characters) solid index 2.
    const u16 red = twodtest::bgr(31, 0, 0), blue = twodtest::bgr(0, 0, 31), green = twodtest::bgr(0, 31, 0);
    for (u32 t = 0; t < 512; ++t) {
        twodtest::tile4(0x06400000, t, [](int, int) { return 1; });
        twodtest::tile4(0x06600000, t, [](int, int) { return 1; });
    }
    const u32 sub_bg1_chars = 0x06200000 + ((twodtest::r16(0x0400100A) >> 2) & 15) * 0x4000;
    twodtest::tile4(sub_bg1_chars, 768, [](int, int) { return 2; });
    twodtest::w16(0x05000202, red);
    twodtest::w16(0x05000602, blue);
    twodtest::w16(0x05000404, green);

    // Page 9 brings the type-1 sprites in; 150 frames later every one is at
    // rest. Each frame the sheet scene steps the toon fade (its first index
    // flashes the flash layer once) and the display callback runs.
    ASSERT_NE(Transition::New(), nullptr);
    auto frames = [&](u32 n) {
        for (u32 i = 0; i < n; ++i) {
            ToonFade::Step(4, 30);
            engine.frame(0);
            Display::Callback(nullptr);
        }
    };
    frames(3);
    engine.e->page->requested = 9;
    frames(16 + 150);
    ASSERT_EQ(Engine::GetFlag(0), 0u) << "the flash has ended";

    Display::Draw3D();
    Display::DrawSprites(engine.e->sprites);
    static SpriteSet* s_set;
    s_set = engine.e->sprites;
    Display::Callback([] { SpriteSet::Upload(s_set); });

    enga_compose_frame(picture.data());
    ppu_scanout_sub(sub.data());

    // The reference: 16 x 16 boxes at the sprites' layout positions; sprite 0
    // also at 232 to the right; sprites 2 and 6 join no list.
    auto box = [](u32 n) { return Box{8 + 24 * static_cast<s32>(n), 20 + 16 * static_cast<s32>(n)}; };
    std::vector<Box> main_boxes = {box(7), box(8)};
    std::vector<Box> sub_boxes = {box(0), {box(0).x + 232, box(0).y}, box(1), box(3), box(4), box(5)};
    auto inside = [](const std::vector<Box>& boxes, int x, int y) {
        for (const Box& b : boxes)
            if (x >= b.x && x < b.x + 16 && y >= b.y && y < b.y + 16) return true;
        return false;
    };
    int wrong = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool main_in = inside(main_boxes, x, y);
            if ((at(x, y) == qv_color_to_host(red)) != main_in && wrong++ < 5)
                ADD_FAILURE() << "main (" << x << ", " << y << "): " << std::hex << at(x, y);
            const u32 want = qv_color_to_host(inside(sub_boxes, x, y) ? blue : green);
            const u32 got = sub[static_cast<std::size_t>(y) * kQvWidth + x];
            if (got != want && wrong++ < 10)
                ADD_FAILURE() << "sub (" << x << ", " << y << "): " << std::hex << got << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
    Transition::Delete();
}

}  // namespace
