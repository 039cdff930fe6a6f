// Each player's newly pressed keys as the versus entry reads them: the game's
// input words, which the fan-out derives from the receive records in a session
// (and the host's input writes in solo play).
#include <iterator>

#include "hal/online/fanout.h"
#include "src/versus/vs_entry_services.h"

u16 player_keys_pressed(int player) {
    FanoutWords& w = fanout_words();
    if (player < 0 || player >= static_cast<int>(std::size(w.pad))) return 0;
    return w.pad[player].pressed;
}
