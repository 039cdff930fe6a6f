// The player actor's character byte as the host and the level screens read it:
// the Player's current character (its parameter word's low byte); 0 for no
// player.
#include "src/game_services.h"
#include "src/player/player.h"

int game_player_character(void* player) {
    return player ? static_cast<const Player*>(player)->CurrentCharacter() : 0;
}
