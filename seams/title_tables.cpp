// Stand-in for the title engine's cartridge tables in the game-data image: no
// table is there, so the light keeps a target at the origin, the sound bank
// plays nothing, no cache slot loads and no face is built.
#include "seams/weak.h"
#include "src/title/title_services.h"

namespace title {
WEAK const Vec3* title_light_default_target() { return nullptr; }
WEAK const u32* title_sound_table() { return nullptr; }
WEAK const u16* title_slot_file_ids() { return nullptr; }
WEAK const TitleFaceTables* title_face_tables() { return nullptr; }
}  // namespace title
