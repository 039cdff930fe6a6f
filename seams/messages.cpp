// Stand-ins for what is left of the game's message system: the message state
// and its confirm-mode byte are host statics, a layout has no width, the box
// has no sprites and the host has no centred-box switch.

#include "hosting/message/message_services.h"
#include "host/frame/input/input_step_services.h"
#include "render/twod/twod_services.h"
#include "src/message/text_services.h"
#include "host/frame/selftest/probe_services.h"
#include "seams/weak.h"
#include "hal/level/level_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/player/player_event_services.h"
#include "src/scenes/scenes_services.h"

WEAK MessageBoxState& message_box_state() {
    static MessageBoxState state = {};
    return state;
}
WEAK u16 text_layout_width(const void*) { return 0; }
WEAK const void* message_cursor_sprite(u32) { return nullptr; }
WEAK const void* message_arrow_sprite(bool) { return nullptr; }

// No modal state of the game is on.
WEAK bool game_modal_state_active() { return false; }

// The game's message-box step does nothing, and its state is not there.
WEAK void message_box_step() {}
WEAK bool message_box_trace(MessageBoxTrace*) { return false; }

// The host keeps no centred-box switch: boxes take the layout the game's own
// bytes choose.
WEAK bool text_centred_box_switch() { return false; }

// The text flags word is a host static.
WEAK u32& text_flags_word() {
    static u32 word = 0;
    return word;
}

// No main font is loaded.
WEAK const u8* main_font_bytes(std::size_t* size) {
    if (size) *size = 0;
    return nullptr;
}

// The Player's messages open nothing yet (none is ever open) and the talk flag
// is nobody's.
WEAK void event_message_open(u16) {}
WEAK bool event_message_open_now() { return false; }
WEAK void game_talk_flag_set() {}

// The message system's input byte is a host byte.
WEAK u8& message_input_byte() {
    static u8 byte = 0;
    return byte;
}

// The game's message box step is not there: no message shows. Its countdown
// words are the open flag and timer that StartMessageBox sets, with the done
// and chain flags as host statics.
WEAK bool MessageBox_Step() { return false; }
WEAK MessageBoxCountdownWords message_box_countdown_words() {
    static u8 done = 0, chain = 0;
    const MessageBoxOpenWords w = message_box_open_words();
    return {w.open[0], w.timer, &done, &chain};
}
