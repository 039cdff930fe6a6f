// The minigames' two shared random words, read where the build tables bind
// them (the game's own words in its data, so that a savestate carries them):
// the menu's draws step them, and a scene run seeds them at its start
// (hal/level/scene_run.cpp). A build whose tables bind neither keeps them in
// a band of the console image instead.
#include "hal/level/level_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"

namespace {
struct MinigameRandomWords {
    u32 first;
    u32 second;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(MinigameRandomWords, vx_minigame_random_words, 16);

u32& mg_random_word() {
    u32* bound = data_binding<u32>("minigame.random_state1");
    return bound ? *bound : vx_minigame_random_words.first;
}
u32& mg_random_word2() {
    u32* bound = data_binding<u32>("minigame.random_state2");
    return bound ? *bound : vx_minigame_random_words.second;
}
