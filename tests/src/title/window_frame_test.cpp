// The message window on screen: a message shown by the window and stepped
// open prints into text layer 0 (engine A's background 1, through the text
// renderer's linear map) over a synthetic background 0, with the text colours
// the renderer loads; engine A composes the frame from the console's
// registers and memory, and it matches a reference worked out from the
// synthetic font. The 2D engines have a BgLayer of their own: this file is
// compiled apart from the other title tests.
#include <gtest/gtest.h>

#include "render/picture/picture_geometry.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/msg_window.h"
#include "src/title/text.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/src/title/title_block.h"
#include "tests/src/title/text_fixture.h"
#include "tests/support/game_heap.h"

// The tables are the fixture's (msg_window_test.cpp defines their readers for the program).

namespace {

constexpr u32 kHeap = 1u << 20;
constexpr u32 kTextChars = 0x06004000, kTextMap = 0x06001000, kBackChars = 0x06000000, kBackMap = 0x06001800;

struct WindowFrame : twodtest::TwodTest {
    void SetUp() override {
        TwodTest::SetUp();
        title_block::make_current();
        ASSERT_NE(game_heap::install(game_heap::region<kHeap>(), kHeap), nullptr);
        title::Engine::ResetHooks();
    }
    void TearDown() override {
        title::MsgWindow::Delete();
        text_fixture::unbind();
        game_heap::uninstall();
        title_block::clear();
        TwodTest::TearDown();
    }
};

TEST_F(WindowFrame, AnOpenWindowsTextComposesOverTheLayerAsTheReference) {
    using twodtest::bgr;
    auto* d = static_cast<text_fixture::Data*>(title::Engine::AllocZeroed(sizeof(text_fixture::Data)));
    ASSERT_NE(d, nullptr);
    text_fixture::fill(d, text_fixture::window_strings());
    const title::TitleFile file = text_fixture::message_file(d);

    // Background 0: every tile solid palette index 1 (dark blue), behind.
    const u16 back = bgr(0, 0, 12);
    twodtest::tile4(kBackChars, 1, [](int, int) { return 1; });
    for (u32 i = 0; i < 32 * 32; ++i) twodtest::w16(kBackMap + 2 * i, 1);
    twodtest::w16(0x05000002, back);
    twodtest::w16(0x04000008, 1u | 3u << 8);        // BG0: priority 1, char block 0, screen block 3
    twodtest::w16(0x0400000A, 0u | 1u << 2 | 2u << 8);  // BG1: priority 0, char block 1, screen block 2

    title::Text::Setup(d->font, sizeof(d->font), 0, twodtest::ptr(kTextChars), nullptr, nullptr, &file);
    title::Text::LoadPalette();
    // The display set-up shows text layer 0 through the first tile set.
    const u16* map = title::Text::TileSet(0);
    for (u32 i = 0; i < title::Text::kTileSetEntries; ++i) twodtest::w16(kTextMap + 2 * i, map[i]);

    title::TitleCamera* camera = title::TitleCamera::New();
    camera->distance = 16 * 4096;
    title::MsgWindow::Init(camera, nullptr, 0);
    title::MsgWindow::Show(3);
    while (!title::MsgWindow::IsShown()) title::MsgWindow::Step();

    twodtest::w32(0x04000000, 0x10000 | 0x100 | 0x200);
    enga_compose_frame(picture.data());

    // Message 3 is glyphs 52, 53, 54 (eight wide), centred on x 128 at tile row 8 in colour 15.
    auto want = [&](int x, int y) -> u32 {
        if (y >= 64 && y < 80 && x >= 116 && x < 140) {
            const u32 code = 52 + static_cast<u32>(x - 116) / 8;
            if (text_fixture::glyph_pixel(code, static_cast<u32>(x - 116) % 8, static_cast<u32>(y - 64)))
                return qv_color_to_host(d->colours[4]);
        }
        return qv_color_to_host(back);
    };
    int wrong = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if (at(x, y) != want(x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << at(x, y) << ", want "
                              << want(x, y);
    EXPECT_EQ(wrong, 0);

    // Closed again, the layer shows only the background.
    title::MsgWindow::Close();
    while (title::MsgWindow::IsBusy()) title::MsgWindow::Step();
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(116, 64), qv_color_to_host(back)) << "a pixel the text had set";
    title::Engine::Free(d);
}

}  // namespace
