// Whether one of the game's modal states is on (src/message/game_modal_state.h).
#include "src/message/game_modal_state.h"

#include "src/cutscene/tarko_script.h"
#include "src/message/message_words.h"

namespace {
constexpr u32 kTextBoxShown = 0x80000000u;  // the text flags word's top bit
}  // namespace

bool game_modal_state_active() { return (text_flags_word() & kTextBoxShown) != 0 || cutscene_running(); }
