// Stand-ins for what is left of the game-side sound entry points: no level
// music flag, and no tick alarm record for the data-set load to pause.

#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/entries/entries_services.h"
#include "src/cutscene/cutscene_services.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/framework/scene_services.h"
#include "src/sound/sound_entries_services.h"
#include "src/stage/stage_services.h"
#include "src/pause/pause_services.h"

WEAK bool level_music_flag() { return false; }
WEAK void* sound_tick_alarm_record() { return nullptr; }
WEAK TickRecord* sound_tick_alarm_start() { return nullptr; }

// The sound library's player settings: nothing changes; no sound capture runs.
namespace Sound {
WEAK void SetPlayerSetting(u32, u32) {}
}  // namespace Sound
WEAK bool sound_capture_active() { return false; }
WEAK void sound_capture_stop() {}
// No voice bank or bank row is selected.
WEAK void player_voice_bank_select(u8) {}
WEAK void player_bank_row_select(u8) {}

// No player group's sounds are stopped.
WEAK void SoundGroup_Stop(u32, s32) {}
