// The message system's words in the console image.
#include "src/message/message_words.h"
#include "src/message/game_modal_state.h"

#include "hosting/image_band.h"
#include "src/cutscene/tarko_script.h"

namespace {
struct MessageWords {
    u32 textFlags;
    BgOffsetPair bgOffsets[kBgOffsetPairs];
    u8 confirmMode;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(MessageWords, vx_message_words, 32);

u32& text_flags_word() { return vx_message_words.textFlags; }
u8& message_input_byte() { return vx_message_words.confirmMode; }
BgOffsetPair* bg_offset_cache() { return vx_message_words.bgOffsets; }

// Whether one of the game's modal states is on (src/message/game_modal_state.h).
namespace {
constexpr u32 kTextBoxShown = 0x80000000u;  // the text flags word's top bit
}  // namespace

bool game_modal_state_active() { return (text_flags_word() & kTextBoxShown) != 0 || cutscene_running(); }
