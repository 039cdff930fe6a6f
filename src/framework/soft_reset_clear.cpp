// What a soft reset leaves behind, cleared by the title as it starts: the
// latch, the reset fade (so that the next reset fades from its start again)
// and the music's volume and fade.
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/scenes/scenes_services.h"

void ClearSoftResetState() {
    soft_reset_latch_clear();
    reset_fade_set(nullptr);
    Sound::ResetMusicVolume();
}
