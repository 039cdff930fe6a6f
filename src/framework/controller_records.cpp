// The players' controller records: four 24-byte records in player order, in the
// console image (the game's static data), so a savestate carries them. The
// controller update (src/stage) fills them each frame; the stage frame copies
// them for the Player states. Beside them, each player's versus character
// choice (one byte a player), which the soft reset keeps in versus play. The
// records as the driving pad and the control-mode readers reach them.
#include <cstddef>
#include <cstring>

#include "hosting/image_band.h"
#include "src/framework/soft_reset.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"

namespace {
inline constexpr int kControllerRecords = 4;
struct ControllerRecords {
    u8 records[kControllerRecords][kPlayerGameRecordBytes];
};
struct VersusCharacters {
    u8 characters[kControllerRecords];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(ControllerRecords, vornax_band_controller_records, 96);
VX_IMAGE_BAND_OBJECT(VersusCharacters, vx_versus_characters, 16);

u8* PlayerTable_GameRecord(int player) {
    if (player < 0 || player >= kControllerRecords) return nullptr;
    return vornax_band_controller_records.records[player];
}

u8 PlayerTable_VersusCharacter(int player) {
    return player >= 0 && player < kControllerRecords ? vx_versus_characters.characters[player] : 0;
}
void PlayerTable_SetVersusCharacter(int player, u8 character) {
    if (player >= 0 && player < kControllerRecords) vx_versus_characters.characters[player] = character;
}

// The driving pad's controller record: the game record of the current player
// index, none past the four records.
static_assert(offsetof(ControllerRecord, held) == 4 && offsetof(ControllerRecord, pressed) == 6,
              "the record's view sits on the record's format");
static_assert(offsetof(ControllerRecord, stickMagnitude) == 8 && offsetof(ControllerRecord, stickAngle) == 14);
static_assert(offsetof(ControllerRecord, anchorX) == 16 && offsetof(ControllerRecord, touchActive) == 20);
static_assert(offsetof(ControllerRecord, controlMode) == 22);

const ControllerRecord* player_controller_record() {
    return reinterpret_cast<const ControllerRecord*>(PlayerTable_GameRecord(game_current_player_index()));
}

// The local player's control mode (0 buttons, 1 and 2 the touch screen): the
// control-mode byte of its game record, which the pad steps, the message
// window and the pause menu all read.
namespace {
ControllerRecord* local_record() {
    return reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(GetLocalPlayerIndex()));
}
}  // namespace

u8 game_control_mode() {
    const ControllerRecord* r = local_record();
    return r ? r->controlMode : 0;
}

void Player_SetControlMode(u32 mode) {
    if (ControllerRecord* r = local_record()) r->controlMode = static_cast<u8>(mode);
}
