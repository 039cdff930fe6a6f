// Stand-in for the billboards' numbers drawn under the file buttons: nothing
// is drawn.
#include "seams/weak.h"
#include "src/title/camera.h"
#include "src/title/title_services.h"

namespace title {
WEAK void Billboard::DrawNumber(const TouchItem*, s32) {}
}  // namespace title
