// Stand-ins for the sound engine's menu-side entry points until they are
// built: players stop through the sequencer, no sequence starts from the menu
// and the engine's step is the frame loop's.

#include "frontend/menu/menu_services.h"
#include "hal/sdat/sseq.h"
#include "seams/weak.h"

WEAK void snd_player_stop(int player) {
    if (player >= 0 && player <= 15) sseq_stop_player(player);
}
WEAK void snd_player_set_volume(int, int) {}
WEAK bool snd_sequence_start(int, const u8*, u32, int) { return false; }
WEAK void snd_engine_step() {}
