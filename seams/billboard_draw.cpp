// Stand-in for the 3D layer's billboard quad drawing and its number
// billboards: nothing is drawn.
#include "seams/weak.h"
#include "src/title/title_display_services.h"
#include "src/title/title_services.h"

namespace title {
WEAK void billboard_draw(Billboard*) {}
WEAK void billboard_draw_number(Billboard*, s32) {}
}  // namespace title
