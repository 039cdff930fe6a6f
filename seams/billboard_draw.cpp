// Stand-in for the 3D layer's billboard quad drawing: nothing is drawn.
#include "seams/weak.h"
#include "src/title/title_services.h"

namespace title {
WEAK void billboard_draw(Billboard*) {}
}  // namespace title
