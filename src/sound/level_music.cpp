// The local player's own music over the level's (the level's music itself:
// level_music_layer1.cpp).
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "src/game_services.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"

namespace Sound {

void SetPlayerMusic(s32 slot, s32 id) {
    MusicState& m = sound_entry_state().music_;
    if (slot != GetLocalPlayerIndex()) return;
    // A level track without a current one is the state StopMusic leaves behind; a player's track
    // must not break that silence.
    if (m.musicCurrentId < 0 && m.levelMusicId >= 0) return;
    m.musicCurrentId = id;
    // The id is stored even under a boss track, so that RestartCourseBgm can start it once the
    // boss track is cleared.
    if (m.musicOverrideB < 0) StartMusic(&sound_entry_state().music, id);
}

s32 RestorePlayerMusic(s32 slot) {
    SoundEntryState& s = sound_entry_state();
    MusicState& m = s.music_;
    if (m.musicCurrentId < 0 || slot != GetLocalPlayerIndex()) return m.musicCurrentId;
    m.musicCurrentId = m.levelMusicId;
    // Under a boss track just the id goes back to the level's; the handle keeps playing the boss
    // track.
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
