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

namespace Sound {

s32 ChooseMusicLayer() {
    MusicState& m = sound_entry_state().music_;
    const int index = GetLocalPlayerIndex();
    void* player = index >= 0 && index < 16 ? game_player_actor(index) : nullptr;
    if (!player) return -1;
    const s32 flag01 = player_music_flag(player) ? 0 : 1;
    s32 x, y, z;
    s32 variant;
    switch (level_music_layer_kind()) {
        case 8: variant = m.musicLayerOverride >= 0 ? m.musicLayerOverride : flag01; break;
        case 9: variant = flag01 + 1; break;
        case 12:
            if (!level_music_flag()) m.layerLoopId = PlayLooping(m.layerLoopId, 3, 397, 0);
            variant = level_music_flag() ? 3 : 4;
            break;
        case 13:
            player_position_get(player, &x, &y, &z);
            variant = y < -1843200 ? 5 : 6;
            break;
        case 18: variant = level_music_flag() ? 2 * flag01 : 1; break;
        case 21:
            player_position_get(player, &x, &y, &z);
            variant = y < 0 ? 5 : 6;
            break;
        default: return -1;
    }
    if (variant == m.musicLayerVariant) return -1;
    m.musicLayerVariant = variant;
    return variant;
}

}  // namespace Sound
