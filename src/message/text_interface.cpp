// The interface's bytes as the text boxes and the advance test read them, each
// from the word that owns it: the VS-mode byte of the level words, the music's
// ducked flag (a box opened while the music is ducked leaves it alone), the
// host's centred-box switch, the message system's confirm-mode byte, the keys
// the current player newly pressed this frame (the pad-state block at the
// current-player index) and the control-scheme byte of the active save record.
// A unit of its own, so that a program with interface bytes of its own links
// none of these owners.

#include "qvo/backup/backup_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/message/text_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"

namespace {

// The newly pressed word of the current player's entry of the pad-state block;
// none for an index the block does not hold.
u16 current_player_pressed() {
    const int player = game_current_player_index();
    if (player < 0 || static_cast<u32>(player) >= PadState_RecordCount()) return 0;
    return PadState_Word(player, 2);
}

u8 control_scheme() {
    const u32* block = data_0209caa0();
    if (!block) return 0;
    return reinterpret_cast<const SaveFileRecord*>(block)->controlScheme;
}

}  // namespace

// No setting or switch of the host turns the centred layout on: every box
// takes the layout the game's own bytes choose.
bool text_centred_box_switch() { return false; }

TextInterface text_interface() {
    TextInterface in{};
    in.vsMode = game_level_words().versus_mode;
    in.noDuck = Sound::BgmDucked() ? 1 : 0;
    in.centredBox = text_centred_box_switch() ? 1 : 0;
    in.choiceOrPrompt = message_input_byte();
    in.pressed = current_player_pressed();
    in.controlScheme = control_scheme();
    return in;
}
