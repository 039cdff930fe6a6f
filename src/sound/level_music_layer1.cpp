// The level's music on layer 1, in a unit of its own: the programs that stand
// in for it (to record what the game asks for) still link the player's music
// beside it.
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

}  // namespace Sound
