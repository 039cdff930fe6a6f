// The local player's control mode is the control-mode byte of its own game
// record: a change reaches that record alone, and a read gives it back.
#include <gtest/gtest.h>

#include "src/framework/soft_reset.h"
#include "src/level/level_objects_services.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"

namespace {

u8 mode_byte(int player) { return reinterpret_cast<const ControllerRecord*>(PlayerTable_GameRecord(player))->controlMode; }

TEST(ControlMode, AChangeIsTheLocalPlayersRecordByte) {
    const int saved_local = GetLocalPlayerIndex();
    u8 saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = mode_byte(i);
    const struct {
        int local;
        u32 mode;
    } rows[] = {{0, 2}, {1, 1}, {3, 2}, {3, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "local " << r.local << " mode " << r.mode);
        for (int i = 0; i < 4; ++i) reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(i))->controlMode = 1;
        local_player_index_set(r.local);
        Player_SetControlMode(r.mode);
        EXPECT_EQ(game_control_mode(), r.mode);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mode_byte(i), i == r.local ? r.mode : 1u) << "record " << i;
    }
    for (int i = 0; i < 4; ++i) reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(i))->controlMode = saved[i];
    local_player_index_set(saved_local);
}

}  // namespace
