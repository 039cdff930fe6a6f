// The local player's input as the pause and the message window read it: the
// console layer's touch record of the local player (touching, newly touched,
// x, y) and, from the player's controller record that the Stage's controller
// update fills each frame, the stick and the newly pressed logical buttons.
#include <cstring>

#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/pause/pause.h"
#include "src/player/player_services.h"

LocalInputView local_input_view() {
    LocalInputView in{};
    const int local = GetLocalPlayerIndex();
    const u8* touches = PadState_InputRecords();
    if (touches && local >= 0 && static_cast<u32>(local) < PadState_RecordCount()) {
        const u8* t = touches + kInputRecordBytes * static_cast<u32>(local);
        in.touching = t[0];
        in.touched = t[1];
        in.x = t[2];
        in.y = t[3];
    }
    if (const u8* r = PlayerTable_GameRecord(local)) {
        ControllerRecord c;
        std::memcpy(&c, r, sizeof c);
        in.stickX = c.stickX;
        in.stickY = c.stickY;
        in.pressed = c.pressed;
    }
    return in;
}
