// Stand-in for the title engine's cartridge tables in the game-data image: no
// table is there, so the light keeps a target at the origin, the sound bank
// plays nothing, no cache slot loads, no face is built, no touch item is made,
// the toon fade shows black, the drawing toy does not load and the focus
// marker keeps its look.
#include "seams/weak.h"
#include "src/title/drawing_toy.h"
#include "src/title/title_display_services.h"
#include "src/title/title_services.h"

namespace title {
WEAK const Vec3* title_light_default_target() { return nullptr; }
WEAK const u32* title_sound_table() { return nullptr; }
WEAK const u16* title_slot_file_ids() { return nullptr; }
WEAK const TitleFaceTables* title_face_tables() { return nullptr; }
WEAK const TouchItemTables* title_touch_item_tables() { return nullptr; }
WEAK const DisplayTables* title_display_tables() { return nullptr; }
WEAK const SpriteSetTables* title_sprite_set_tables() { return nullptr; }
WEAK bool title_toy_tables(ToyTables*) { return false; }
WEAK const FocusLookTables* title_focus_look_tables() { return nullptr; }
}  // namespace title
