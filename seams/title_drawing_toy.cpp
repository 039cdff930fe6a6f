// Stand-ins for the title's drawing toy: the toy shows display state 0, stays
// locked and draws nothing.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title {
namespace DrawingToy {
WEAK u32 DisplayState() { return 0; }
WEAK bool Locked() { return true; }
WEAK void Load(u32, u32) {}
WEAK void Draw() {}
WEAK void DrawMarkers(const TitleCamera*) {}
}  // namespace DrawingToy
}  // namespace title
