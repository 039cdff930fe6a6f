// The game over menu's two texts on the sub screen's text layer: the layer
// cleared (8 KB of characters from 16 KB past its base, the map all tile
// 767), then the given message's line at map position 256 and message 638's
// at 448, each centred in 32 columns.
#include "src/message/text_box.h"
#include "src/scenes/scenes_services.h"

namespace {

constexpr int kSubText = 3;
constexpr u32 kTextBytes = 8192;
constexpr u16 kBlankTile = 767;
constexpr u16 kSecondText = 638;
constexpr u32 kFirstAt = 256, kSecondAt = 448, kColumns = 32;

void line(u16 message, u32 map) {
    if (Text::SelectMessage(message)) Text::DrawMessageLine(map, kColumns);
}

}  // namespace

void GameOver_DrawMenuText(u16 message) {
    Text::ResetState();
    text_state().subScreen = 1;
    Text::ClearTextLayer(kSubText, kTextBytes, kBlankTile);
    line(message, kFirstAt);
    line(kSecondText, kSecondAt);
}
