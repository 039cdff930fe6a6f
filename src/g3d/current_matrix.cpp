// The game's current 4x3 fixed-point matrix (twelve words): a word of the
// game's state, in the console image so that a savestate carries it.
#include "hosting/image_band.h"
#include "src/game_services.h"

namespace {
struct CurrentMatrix {
    s32 words[12];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CurrentMatrix, vx_current_matrix, 48);

s32* game_current_matrix() { return vx_current_matrix.words; }
