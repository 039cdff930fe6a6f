// The minigame framework's two random words in the console image, so that a
// savestate carries them: the menu's draws step them, and a scene run seeds
// them at its start (hal/level/scene_run.cpp).
#include "hal/level/level_services.h"
#include "hosting/image_band.h"

namespace {
struct MinigameRandomWords {
    u32 first;
    u32 second;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(MinigameRandomWords, vx_minigame_random_words, 16);

u32& mg_random_word() { return vx_minigame_random_words.first; }
u32& mg_random_word2() { return vx_minigame_random_words.second; }
