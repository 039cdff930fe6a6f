// Stand-in for the title screens' cartridge tables in the game-data image: no
// table is there, so no sheet or sheet marker is made, no number is drawn, no
// message window opens, no text is drawn, no file is copied and no options bar
// is lit.
#include "seams/weak.h"
#include "src/title/title_screen_services.h"

namespace title {
WEAK const SheetTables* title_sheet_tables() { return nullptr; }
WEAK const SheetMarkerTables* title_sheet_marker_tables() { return nullptr; }
WEAK const u8* title_digit_widths() { return nullptr; }
WEAK const MessageWindowTables* title_message_window_tables() { return nullptr; }
WEAK const TextTables* title_text_tables() { return nullptr; }
WEAK const u16* title_figure_anim_slots() { return nullptr; }
WEAK const SpriteGroupTemplate* title_marker_template() { return nullptr; }
WEAK const s16* title_marker_face_offsets() { return nullptr; }
WEAK const u8* title_copy_commands() { return nullptr; }
WEAK const TitleScreenTables* title_screen_tables() { return nullptr; }
}  // namespace title
