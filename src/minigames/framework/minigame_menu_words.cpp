// The minigame menu's mode word in the console image.
#include "src/minigames/framework/minigame_menu_words.h"

#include "hosting/image_band.h"

namespace {
struct MinigameMenuWords {
    u32 mode;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(MinigameMenuWords, vx_minigame_menu_words, 16);

u32& minigame_menu_mode() { return vx_minigame_menu_words.mode; }
