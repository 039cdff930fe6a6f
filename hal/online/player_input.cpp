// Each player's input as the game's scenes read it: the 36-byte receive record
// that the multiplayer frame step fills every frame (in solo play from the
// local block, itself read from the pad's key register and the lower screen's
// filtered touch point) holds the player's four touch words from +4 (stylus x,
// stylus y, touch down and the fourth word) and its key word at +14.
#include "hal/online/mp_frame_step.h"
#include "src/scenes/scenes_services.h"

static_assert(offsetof(MpReceiveRecord, stylus_x) == 4 && offsetof(MpReceiveRecord, keys) == 14);

const u16* GetPlayerTouchRecord(int player) {
    if (player < 0 || player >= kMpSlots) return nullptr;
    return &mp_game_data().receive[player].stylus_x;
}

u16 GetPlayerKeyWord(int player) {
    if (player < 0 || player >= kMpSlots) return 0;
    return mp_game_data().receive[player].keys;
}
