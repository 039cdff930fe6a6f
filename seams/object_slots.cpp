// Stand-ins for the actor side's player characters and status words
// until they are built: the characters are not kept, the status
// words are the players' health words.

#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/scenes/scenes_services.h"

WEAK void SetPlayerCharacter(int, int) {}
WEAK u16& player_status_word(int player) {
    // The status word is the player's health word (8.8).
    static u16 none;
    s16* health = game_player_health(player & 3);
    return health ? *reinterpret_cast<u16*>(health) : none;
}
