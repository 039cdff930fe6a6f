// The view yaw of a player: the camera-angle halfword of its 36-byte input
// record, which the camera publishes into the input block and the fan-out
// copies into every player's record. A unit of its own, so that a test that
// stands in for the camera's views does not link it.
#include <cstring>

#include "src/player/player_services.h"
#include "src/save/save_data_services.h"

namespace {
inline constexpr u32 kRecordCameraAngle = 12;
}  // namespace

s16 player_view_yaw(int player) {
    const u8* record = game_player_record(player);
    if (!record) return 0;
    s16 yaw;
    std::memcpy(&yaw, record + kRecordCameraAngle, 2);
    return yaw;
}
