// Stand-ins for the title scene's menu engine until it is built: the elements
// keep their size; it has no cursor, touch state or last-item word, and no
// page panel is set up.
#include "seams/weak.h"
#include "src/title/menu_engine_services.h"

WEAK fx32 menu_element_scale() { return 0x1000; }

WEAK FileSelectCursor* file_select_cursor() { return nullptr; }
WEAK FileSelectTouch* file_select_touch() { return nullptr; }
WEAK s16* file_select_last_item() { return nullptr; }
WEAK void FileSelect_SetUpPagePanel(PanelElement*, u32, fx32) {}
