// The current-player index: the byte of the game state by which the game's
// per-player tables (the driving pad's records among them) are read. It lives
// in the console image, so a savestate carries it.
#include "hosting/image_band.h"
#include "src/player/player_services.h"

namespace {
struct CurrentPlayerIndex {
    s32 index;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CurrentPlayerIndex, vornax_band_current_player_index, 16);

int game_current_player_index() { return vornax_band_current_player_index.index; }
int& game_current_player_index_word() { return vornax_band_current_player_index.index; }

// The Player's frame sets the index (its own number in a session or a script,
// else 0).
void game_current_player_index_set(int index) { game_current_player_index_word() = index; }
