#include "src/level/player_count.h"

#include "src/framework/soft_reset.h"
#include "src/level/level_objects_services.h"

int GetLocalPlayerIndex();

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
