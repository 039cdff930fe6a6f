// Stand-in for the title engine's cartridge tables in the game-data image: no
// table is there, so the light keeps a target at the origin and the sound bank
// plays nothing.
#include "seams/weak.h"
#include "src/title/title_services.h"

namespace title {
WEAK const Vec3* title_light_default_target() { return nullptr; }
WEAK const u32* title_sound_table() { return nullptr; }
}  // namespace title
