// The stick yaw the Player's frame turns toward: the stick angle of the
// current player's input copy (0 past the four copies).
#include "src/player/player_services.h"
#include "src/stage/stage_words.h"

s16 player_input_stick_yaw() {
    const int index = game_current_player_index();
    if (index < 0 || index >= 4) return 0;
    return static_cast<s16>(stage_words().inputCopies[index].angle);
}
