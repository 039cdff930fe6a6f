// The game's player slots as the level set-ups keep them: the live player
// count, this console's player index and the copy of the local player's first
// record byte kept beside the save record, in the console image so that a
// savestate carries them; and the routines that set them with the player
// table's bytes.
//
// Start: the image's zero bytes (player 0) but a count of one player. Stop:
// none. State: the band below. Game thread only.
#include "src/level/player_count.h"

#include "hosting/image_band.h"
#include "render/twod/twod_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"

namespace {
struct PlayerSlotWords {
    u8 localPlayer;
    u8 playerCount;
    u8 savedPlayerByte;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(PlayerSlotWords, vx_player_slot_words, 16);

VX_IMAGE_BAND_START(player_slot_words_start) { vx_player_slot_words.playerCount = 1; }

int GetLocalPlayerIndex() { return vx_player_slot_words.localPlayer; }
// The pad that drives the game is this console's player's.
int game_input_pad_slot() { return GetLocalPlayerIndex(); }
void local_player_index_set(int index) { vx_player_slot_words.localPlayer = static_cast<u8>(index); }
u8 game_player_count() { return vx_player_slot_words.playerCount; }
void game_player_count_set(u8 count) { vx_player_slot_words.playerCount = count; }
void save_player_byte_copy_set(u8 value) { vx_player_slot_words.savedPlayerByte = value; }
u8 save_player_byte_copy() { return vx_player_slot_words.savedPlayerByte; }

void SetPlayerCount(u8 n) {
    game_player_count_set(n);
    game_player_count_copy_set(n);
    for (int seat = 0; seat < kPlayerSeats; ++seat) {
        if (seat < n) player_seat_bytes_set(seat, 1, static_cast<u8>(seat));
        else player_seat_bytes_set(seat, 0, kNoSlotNumber);
    }
}

void SetPlayerByte(int player, u8 value) {
    if (u8* record = PlayerTable_GameRecord(player)) record[0] = value;
    if (player == GetLocalPlayerIndex()) save_player_byte_copy_set(value);
}
