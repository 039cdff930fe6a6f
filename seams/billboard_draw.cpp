// Stand-in for the 3D layer's billboard quad drawing and its number
// billboards: nothing is drawn.
#include "seams/weak.h"
#include "src/title/camera.h"
#include "src/title/title_services.h"

namespace title {
WEAK void billboard_draw(Billboard*) {}
WEAK void Billboard::DrawNumber(const TouchItem*, s32) {}
}  // namespace title
