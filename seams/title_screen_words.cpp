// Stand-in for the title engine record's words and the screens built on it
// (touch items, pad focus cursor, toon fade): no engine exists, so there is no
// touch, no item, no focus, no light and no fade (progress complete).
#include "seams/weak.h"
#include "src/title/title_screen_services.h"

namespace title {
WEAK TouchHistory* title_engine_touch() { return nullptr; }
WEAK s32 title_engine_top_state() { return 0; }
WEAK StateCursor* title_engine_page_cursor() { return nullptr; }
WEAK Light* title_engine_light(u32) { return nullptr; }
WEAK P32<Billboard>* title_engine_sheet_markers() { return nullptr; }
WEAK Billboard* title_touch_item_billboard(u32) { return nullptr; }
WEAK u32 title_touch_item_motion_state(u32) { return 0; }
WEAK bool title_touch_item_visible(u32) { return false; }
WEAK StateCursor* title_focus_cursor_state() { return nullptr; }
WEAK fx32 title_toon_fade_step(s32, s32) { return 4096; }
WEAK bool title_no_file_yet() { return true; }
WEAK TitleFaceWords* title_engine_face() { return nullptr; }
WEAK SpriteList* title_engine_main_sprites() { return nullptr; }
WEAK const CellAnim* title_engine_marker_anim() { return nullptr; }
WEAK const CellAnim* title_engine_arrow_anim(u32) { return nullptr; }
WEAK s32 title_engine_camera_preset() { return 0; }
WEAK u16 (*title_engine_sprite_buffer(u32))[4] { return nullptr; }
}  // namespace title
