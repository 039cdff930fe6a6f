// Stand-ins for what is left of the game-side sound entry points: no music
// start, no level with music layers, and the request log's bank and group are
// none.

#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/entries/entries_services.h"
#include "src/cutscene/cutscene_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/sound/sound_entries_services.h"

namespace Sound {
WEAK s32 StartMusic(SndHandle*, s32) { return 0; }
}  // namespace Sound
WEAK s8 sound_effect_bank() { return -1; }
WEAK s32 sound_loaded_group() { return 0; }
WEAK int level_music_layer_kind() { return 0; }
WEAK bool level_music_flag() { return false; }
WEAK bool player_music_flag(void*) { return false; }

// The music volume has no state to reset; the output option is 0 and setting it
// changes nothing.
WEAK u32 Sound::GetOutputMode() { return 0; }
WEAK void Sound::SetOutputMode(u32) {}

namespace Sound {
// No sequence starts.
WEAK void StartSequence(u32) {}
}  // namespace Sound
