// The local player's control mode (0 buttons, 1 and 2 the touch screen): the
// control-mode byte of its game record, which the pad steps, the message
// window and the pause menu all read.
#include "src/framework/soft_reset.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"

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
