// The level's music and the local player's own music over it.
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "src/game_services.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"

namespace Sound {

void LoadAndSetMusic_Layer1(s32 id) {
    SoundEntryState& s = sound_entry_state();
    MusicState& m = s.music_;
    m.musicLayerVariant = -1;
    m.musicLayerOverride = -1;
    m.layerLoopId = 0;
    if (id < 0) {
        StopHandle(&s.music, 0);
    } else {
        if (m.eventMusicId < 0 || m.musicCurrentId < 0 || id != m.levelMusicId) StartMusic(&s.music, id);
        SetHandleFader(&s.music, 127, 0);
        StopHandle(&s.eventMusic, 0);
    }
    m.musicCurrentId = id;
    m.levelMusicId = id;
    ResetMusicVolume();
}

void SetPlayerMusic(s32 slot, s32 id) {
    MusicState& m = sound_entry_state().music_;
    if (slot != GetLocalPlayerIndex()) return;
    if (m.musicCurrentId < 0 && m.levelMusicId >= 0) return;
    m.musicCurrentId = id;
    if (m.musicOverrideB < 0) StartMusic(&sound_entry_state().music, id);
}

s32 RestorePlayerMusic(s32 slot) {
    SoundEntryState& s = sound_entry_state();
    MusicState& m = s.music_;
    if (m.musicCurrentId < 0 || slot != GetLocalPlayerIndex()) return m.musicCurrentId;
    m.musicCurrentId = m.levelMusicId;
    if (m.musicOverrideB >= 0) return m.musicCurrentId;
    if (m.musicOverrideA >= 0)
        StartMusic(&s.music, m.musicOverrideA);
    else if (m.levelMusicId < 0)
        StopHandle(&s.music, 0);
    else
        StartMusic(&s.music, m.levelMusicId);
    return m.musicCurrentId;
}

}  // namespace Sound
