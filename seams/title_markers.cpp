// Stand-ins for the title's item markers: no item marker is drawn and the
// focus marker keeps its look.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title {
namespace MarkerPair {
WEAK void Draw(u32, const TitleCamera*) {}
}  // namespace MarkerPair
namespace FocusMarker {
WEAK void Look(Billboard*, u32) {}
}  // namespace FocusMarker
}  // namespace title
