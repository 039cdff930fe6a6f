// The game over menu's texts: the sub screen's text layer is cleared before
// the lines go in, however the layer was left, and no message to draw leaves
// it cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qvo/io/io.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/scenes/scenes_services.h"
#include "src/twod/twod_game.h"

namespace {

u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }


TEST(GameOverTexts, TheSubTextLayerIsClearedBeforeTheLines) {
    io_init();
    // The text layer 3 is the sub screen's BG0, where its control register puts it.
    ASSERT_EQ(text_layer_chars(3).data, at(G2S::GetBG0CharPtr()));
    ASSERT_EQ(text_layer_screen(3).data, at(G2S::GetBG0ScrPtr()));
    u16* map = reinterpret_cast<u16*>(at(G2S::GetBG0ScrPtr()));
    u8* chars = at(G2S::GetBG0CharPtr());
    for (u32 i = 0; i < 1024; ++i) map[i] = 0x1234;
    std::memset(chars + 0x4000, 0xAB, 0x2400);
    text_state().subScreen = 0;
    GameOver_DrawMenuText(637);
    for (u32 i = 0; i < 1024; ++i) ASSERT_EQ(map[i], 767) << "map entry " << i;
    for (u32 i = 0; i < 0x2000; ++i) ASSERT_EQ(chars[0x4000 + i], 0) << "character byte " << i;
    EXPECT_EQ(chars[0x6000], 0xAB) << "8 KB and no more";
    EXPECT_EQ(text_state().subScreen, 1);
    EXPECT_EQ(text_state().tileCounter, 0) << "no message bank: no line drawn";
}

}  // namespace
