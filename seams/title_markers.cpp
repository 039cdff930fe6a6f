// Stand-ins for the title's marker layer and item markers: nothing steps, no
// affine set is uploaded, no item marker is drawn and the focus marker keeps
// its look.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title {
namespace Markers {
WEAK bool Step() { return false; }
WEAK void UploadAffine() {}
}  // namespace Markers
namespace MarkerPair {
WEAK void Draw(u32, const TitleCamera*) {}
}  // namespace MarkerPair
namespace FocusMarker {
WEAK void Look(Billboard*, u32) {}
}  // namespace FocusMarker
}  // namespace title
