// The game-mode byte (0 single-player adventure; 1 during a versus match; 2
// while a cutscene script runs its own mode, where the save memory is left
// alone): a word of the game state, in the console image so that a savestate
// carries it.
#include "hosting/image_band.h"
#include "qvo/backup/backup_services.h"
#include "src/game_services.h"

namespace {
struct GameModeByte {
    u8 mode;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(GameModeByte, vx_game_mode, 16);

u8 GetGameMode() { return vx_game_mode.mode; }
void game_mode_set(int mode) { vx_game_mode.mode = static_cast<u8>(mode); }
