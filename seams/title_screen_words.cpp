// Stand-in for the cell animations the title's markers take from the engine's
// sprite set: the marker items and the figure's arrow have none.
#include "seams/weak.h"
#include "src/title/title_screen_services.h"

namespace title {
WEAK const CellAnim* title_engine_marker_anim() { return nullptr; }
WEAK const CellAnim* title_engine_arrow_anim(u32) { return nullptr; }
}  // namespace title
