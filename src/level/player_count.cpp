#include "src/level/player_count.h"

#include "src/level/level_objects_services.h"

void SetPlayerCount(u8 n) {
    game_player_count_set(n);
    game_player_count_copy_set(n);
    for (int seat = 0; seat < kPlayerSeats; ++seat) {
        if (seat < n) player_seat_bytes_set(seat, 1, static_cast<u8>(seat));
        else player_seat_bytes_set(seat, 0, kNoSlotNumber);
    }
}
