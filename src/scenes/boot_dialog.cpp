// The boot scene's erase dialog text on the sub screen's text layer: the layer
// cleared (8 KB of characters, the map all tile 767), the message's lines from
// map position 261 for the first question or 197 for the others, 176 pixels
// wide, and, with the buttons, their two captions centred in 10 columns at
// 645 and 657.
#include "src/message/text_box.h"
#include "src/scenes/scenes_services.h"

namespace {

constexpr int kSubText = 3;
constexpr u32 kTextBytes = 8192;
constexpr u16 kBlankTile = 767;
constexpr int kFirstQuestion = 666;
constexpr u32 kFirstQuestionAt = 261, kMessageAt = 197, kMessageWidth = 176;
constexpr u16 kYesCaption = 659, kNoCaption = 660;
constexpr u32 kYesAt = 645, kNoAt = 657, kCaptionColumns = 10;

}  // namespace

void boot_dialog_message(int message, bool buttons) {
    Text::ResetState();
    text_state().subScreen = 1;
    Text::ClearTextLayer(kSubText, kTextBytes, kBlankTile);
    if (message >= 0 && message <= 0xFFFF && Text::SelectMessage(static_cast<u16>(message)))
        Text::DrawMessageLines(message == kFirstQuestion ? kFirstQuestionAt : kMessageAt, kMessageWidth);
    if (!buttons) return;
    if (Text::SelectMessage(kYesCaption)) Text::DrawMessageLine(kYesAt, kCaptionColumns);
    if (Text::SelectMessage(kNoCaption)) Text::DrawMessageLine(kNoAt, kCaptionColumns);
}
