// The ghost flag per player slot, in a unit of its own so that its readers
// (the co-op probes) do not link the Player's drawing. Kept in the image so
// that a savestate carries it.
#include "hosting/image_band.h"
#include "src/player/player_render.h"

namespace {
struct GhostFlagWords {
    u8 flags[kPlayerGhostSlots];
};
VX_IMAGE_BAND_OBJECT(GhostFlagWords, vornax_band_ghost_flags, 16);
}  // namespace

u8* player_ghost_flag_words() { return vornax_band_ghost_flags.flags; }
const u8* player_ghost_flags() { return vornax_band_ghost_flags.flags; }
