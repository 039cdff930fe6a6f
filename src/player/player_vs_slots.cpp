// The player number and the versus palette word of a Player, as the level's
// versus starts repair them when a player came up in another slot.
#include "src/player/player.h"

u8* player_number_field(void* player) { return &static_cast<Player*>(player)->mPlayerNo; }

void player_palette_row_move(void* player, int delta) {
    static_cast<Player*>(player)->mVsPaletteWord += static_cast<u32>(delta);
}
