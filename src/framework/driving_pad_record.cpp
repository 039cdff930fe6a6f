// The driving pad's controller record: the game record of the current player
// index, none past the four records.
#include "src/framework/soft_reset.h"
#include "src/player/player_services.h"

#include <cstddef>

// The record's view must sit on the record's format.
static_assert(offsetof(ControllerRecord, held) == 4 && offsetof(ControllerRecord, pressed) == 6);
static_assert(offsetof(ControllerRecord, stickMagnitude) == 8 && offsetof(ControllerRecord, stickAngle) == 14);
static_assert(offsetof(ControllerRecord, anchorX) == 16 && offsetof(ControllerRecord, touchActive) == 20);
static_assert(offsetof(ControllerRecord, controlMode) == 22);

const ControllerRecord* player_controller_record() {
    return reinterpret_cast<const ControllerRecord*>(PlayerTable_GameRecord(game_current_player_index()));
}
