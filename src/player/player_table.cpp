// The game's player table: one actor word per player slot in the console image.
// Its readers and its writer are units of their own, so that a test that
// stands in for one of them does not link the other.
#include "src/player/player_table.h"

#include "hosting/image_band.h"

namespace {
struct PlayerTable {
    u32 players[kPlayerTableSlots];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(PlayerTable, vx_player_table, 64);

u32* data_0209f394() { return vx_player_table.players; }
