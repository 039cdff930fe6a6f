// The music-layer variant of this frame by the level's layer kind: the current
// level's number (levels 8, 9, 12, 13, 18 and 21 layer their music).
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "src/game_services.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"

namespace Sound {

// Returns the new variant when it differs from the stored one, else -1. The result therefore means
// "apply this now", while musicLayerVariant holds the last choice for StartMusic to read.
s32 ChooseMusicLayer() {
    MusicState& m = sound_entry_state().music_;
    const int index = GetLocalPlayerIndex();
    void* player = index >= 0 && index < 16 ? game_player_actor(index) : nullptr;
    if (!player) return -1;
    const s32 flag01 = player_music_flag(player) ? 0 : 1;
    s32 x, y, z;
    s32 variant;
    switch (game_level_words().current_level) {
        case 8: variant = m.musicLayerOverride >= 0 ? m.musicLayerOverride : flag01; break;
        case 9: variant = flag01 + 1; break;
        case 12:
            // The returned id is kept and passed back on the next call, which refreshes the
            // running loop instead of starting a second one.
            if (!level_music_flag()) m.layerLoopId = PlayLooping(m.layerLoopId, 3, 397, 0);
            variant = level_music_flag() ? 3 : 4;
            break;
        case 13:
            player_position_get(player, &x, &y, &z);
            // Heights are in 1/4096 units: -1843200 is -450 * 4096, so a player at -451 gets
            // variant 5 and one at -450 gets variant 6.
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
