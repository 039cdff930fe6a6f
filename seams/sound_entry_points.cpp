// Stand-ins for the game-side sound entry points until they are built: no music
// fades or layers, no request reaches the game's play body (it answers 0), no
// looping sound lives, every shared handle is empty and the request log's game
// values are 0.

#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"

namespace Sound {
WEAK void StepMusicVolume() {}
WEAK void StepEventMusicVolume() {}
WEAK s32 ChooseMusicLayer() { return -1; }
WEAK s32 PlayBody(u32, u32, const fx32*) { return 0; }
WEAK u32 AudibleDistance(const fx32*) { return 0; }
WEAK void InitSharedHandles(SdatArchive*) {}
WEAK void PlayBank2(u32) {}
WEAK void PlayBank3(u32, const fx32*) {}
WEAK void LoadAndSetMusic_Layer1(s32) {}
WEAK u32 PlayLooping(u32, u32, u32, s32) { return 0; }
}  // namespace Sound
WEAK SndHandle* sound_music_handle() {
    static SndHandle music = {};
    return &music;
}
WEAK u32 sound_distance_limit() { return 0; }
WEAK s8 sound_effect_bank() { return -1; }
WEAK s32 sound_loaded_group() { return 0; }
WEAK LoopingSoundTable* looping_sound_table() { return nullptr; }
WEAK void LoopingSound_Refresh(LoopingSoundTable*) {}
WEAK void LoopingSound_StopAll(LoopingSoundTable*) {}
WEAK void LoopingSound_Clear(LoopingSoundTable*) {}
WEAK LoopingSoundCensus looping_sound_census(const LoopingSoundTable*) { return {0, 0, 0}; }
WEAK SoundSlotCensus sound_slot_census() { return {0, 0, 6}; }
namespace Sound {
WEAK void PlayOnSystemHandle(u32, u32) {}
}  // namespace Sound

// The music volume has no state to reset; the output option is 0 and setting it
// changes nothing.
WEAK void Sound::ResetMusicVolume() {}
WEAK u32 Sound::GetOutputMode() { return 0; }
WEAK void Sound::SetOutputMode(u32) {}
