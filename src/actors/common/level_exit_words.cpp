// The game's two bytes of the level exit, in the console image so that a
// savestate carries them: the exit-kind byte (how the player came through an
// exit, which the next level's entrance reads) and the save byte that keeps
// the level-8 exit while it is 1.
#include "hosting/image_band.h"
#include "src/actors/common/level_exit.h"

namespace {
struct LevelExitWords {
    u8 exitKind;
    u8 level8Save;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(LevelExitWords, vx_level_exit_words, 16);

u8& level_exit_kind_byte() { return vx_level_exit_words.exitKind; }
u8& level_exit_save_byte() { return vx_level_exit_words.level8Save; }
