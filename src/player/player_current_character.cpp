// The game's current-character byte of the player table, in the console image
// so that a savestate carries it. A unit of its own, so that its readers do not
// link the table's slots.
#include "hosting/image_band.h"
#include "src/player/player_table.h"

namespace {
struct CurrentCharacter {
    u8 character;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CurrentCharacter, vx_current_character, 16);

u8 game_current_character_byte() { return vx_current_character.character; }
void game_current_character_byte_set(u8 character) { vx_current_character.character = character; }
