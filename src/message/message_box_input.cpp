// The message box step's per-player words, each read from the word that owns
// it, for the game's current player: the stick and the control mode of its
// controller record, the console keys it newly pressed this frame (the
// pad-state block: the direction bits are the console's own, which the
// controller record's logical words do not keep), its touch record, the low
// byte of its status word (bit 7: the player may advance the box), the level
// words' versus-mode byte, the game's frame counter and its frame-step word.
// A unit of its own, so that a program with input words of its own links none
// of these owners.
#include <cstring>

#include "hosting/message/message_services.h"
#include "src/framework/process_list.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/scenes/scenes_services.h"

namespace {

// Player `player`'s entry of a per-player block of 4-byte entries; null for an
// index the block does not hold.
const u8* entry_of(const u8* block, int player, u32 block_bytes) {
    if (!block || player < 0 || static_cast<u32>(player) >= PadState_RecordCount() ||
        static_cast<u32>(player) * 4 + 4 > block_bytes)
        return nullptr;
    return block + 4 * player;
}

// The touch record's bytes: touching now, changed this frame, x, y.
constexpr u32 kTouchNow = 0, kTouchChanged = 1, kTouchY = 3;

}  // namespace

MessageBoxInput message_box_input() {
    MessageBoxInput in{};
    const int player = game_current_player_index();
    if (const ControllerRecord* r = player_controller_record()) {
        in.stick_x = r->stickX;
        in.stick_y = r->stickY;
        in.control_mode = r->controlMode;
    }
    if (const u8* keys = entry_of(PadState_Block(), player, kPadStateBytes)) std::memcpy(&in.pressed, keys + 2, 2);
    if (const u8* touch = entry_of(PadState_InputRecords(), player, kInputRecordBytes * PadState_RecordCount())) {
        in.touching = touch[kTouchNow] != 0 ? 1 : 0;
        // A change while touching is a new touch; a change while not is the release.
        in.just_touched = in.touching && touch[kTouchChanged] != 0 ? 1 : 0;
        in.touch_y = touch[kTouchY];
    }
    // The player's 16-bit status word is its health word (8.8).
    if (const s16* status = game_player_health(player)) in.player_status = static_cast<u8>(*status & 0xFF);
    in.versus_mode = game_level_words().versus_mode;
    in.frame_counter = game_frame_counter();
    in.frame_step = game_frame_step_word();
    return in;
}
