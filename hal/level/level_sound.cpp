// The looping sounds a level change or a hand-over reaps: the live entries of
// the game's looping-sound table, and the stop of every entry.
#include "hal/level/level_boot.h"
#include "hal/sdat/sound_game_services.h"

int looping_sounds_live() { return looping_sound_census(looping_sound_table()).live; }
void looping_sounds_stop_all() { LoopingSound_StopAll(looping_sound_table()); }
