// The game's modal states that make Esc the game's Start and keep the pause
// menu shut: a shown text box or a running cutscene script, each alone.
#include <gtest/gtest.h>

#include "src/cutscene/tarko_script.h"
#include "src/message/game_modal_state.h"
#include "src/message/message_words.h"

namespace {

TEST(GameModalState, ATextBoxShownOrACutsceneRunningIsModal) {
    const u32 flags = text_flags_word();
    const u32 running = cutscene_running_word();
    const struct {
        u32 text_flags, cutscene;
        bool modal;
    } cases[] = {
        {0, 0, false},
        {0x80000000u, 0, true},
        {0x7FFFFFFFu, 0, false},  // the other flags of the word are no box
        {0, 1, true},
        {0x80000000u, 1, true},
    };
    for (const auto& c : cases) {
        text_flags_word() = c.text_flags;
        cutscene_running_word() = c.cutscene;
        EXPECT_EQ(game_modal_state_active(), c.modal) << std::hex << c.text_flags << " " << c.cutscene;
    }
    text_flags_word() = flags;
    cutscene_running_word() = running;
}

}  // namespace
