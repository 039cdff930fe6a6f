// The player table's seat bytes: its own copy of the player count and, for each
// of the four seats, whether it takes part and its slot number; in the console
// image so that a savestate carries them. SetPlayerCount (src/level) writes
// them; the entrance loader, the Player's frame and drawing and the versus
// probe read whether a seat takes part.
//
// Start: one player: seat 0 active with slot number 0, the other seats
// inactive with no slot, as SetPlayerCount(1) leaves them. Stop: none. State:
// the band below. Game thread only.
#include <cstdio>

#include "hosting/image_band.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_table.h"

namespace {
struct PlayerSeatBytes {
    u8 playerCount;
    u8 active[kPlayerTableSeats];
    u8 slotNumber[kPlayerTableSeats];
};

bool is_seat(int seat) { return seat >= 0 && seat < kPlayerTableSeats; }
}  // namespace

VX_IMAGE_BAND_OBJECT(PlayerSeatBytes, vx_player_seat_bytes, 16);

VX_IMAGE_BAND_START(player_seat_bytes_start) {
    vx_player_seat_bytes.playerCount = 1;
    vx_player_seat_bytes.active[0] = 1;
    for (int seat = 1; seat < kPlayerTableSeats; ++seat) vx_player_seat_bytes.slotNumber[seat] = kNoSeatSlot;
}

void game_player_count_copy_set(u8 count) { vx_player_seat_bytes.playerCount = count; }
u8 game_player_count_copy() { return vx_player_seat_bytes.playerCount; }

void player_seat_bytes_set(int seat, u8 active, u8 slot_number) {
    if (!is_seat(seat)) {
        std::fprintf(stderr, "[player-table] seat %d is outside the table's %d seats -- not recorded\n", seat,
                     kPlayerTableSeats);
        return;
    }
    vx_player_seat_bytes.active[seat] = active;
    vx_player_seat_bytes.slotNumber[seat] = slot_number;
}

bool player_seat_active(int seat) { return is_seat(seat) && vx_player_seat_bytes.active[seat] != 0; }
u8 player_seat_slot_number(int seat) { return is_seat(seat) ? vx_player_seat_bytes.slotNumber[seat] : kNoSeatSlot; }
