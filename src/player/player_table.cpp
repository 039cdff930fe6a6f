// The game's player table: one actor word per player slot in the console image,
// and its writer, and beside it the game's current-character byte, kept in the
// image so that a savestate carries it. The slot read is a unit of its own
// (player_table_actor.cpp): a fuzz program over the camera's tables brings its
// own.
#include "src/player/player_table.h"

#include <cstdio>

#include "hosting/image_band.h"
#include "hosting/p32.h"

namespace {
struct PlayerTable {
    u32 players[kPlayerTableSlots];
};
struct CurrentCharacter {
    u8 character;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(PlayerTable, vx_player_table, 64);
VX_IMAGE_BAND_OBJECT(CurrentCharacter, vx_current_character, 16);

u32* data_0209f394() { return vx_player_table.players; }

void game_player_actor_set(int slot, void* player) {
    if (slot < 0 || slot >= kPlayerTableSlots) {
        std::fprintf(stderr, "[player-table] slot %d is outside the table's %d slots -- not recorded\n", slot,
                     kPlayerTableSlots);
        return;
    }
    data_0209f394()[slot] = p32_narrow(player);
}

u8 game_current_character_byte() { return vx_current_character.character; }
void game_current_character_byte_set(u8 character) { vx_current_character.character = character; }
