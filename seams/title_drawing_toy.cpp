// Stand-ins for the title's drawing toy: the toy shows display state 0, stays
// locked, draws nothing, and its screens neither enter nor step.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title {
namespace DrawingToy {
WEAK u32 DisplayState() { return 0; }
WEAK bool Locked() { return true; }
WEAK void Load(u32, u32) {}
WEAK void Draw() {}
WEAK void DrawMarkers(const TitleCamera*) {}
WEAK void EnterScreen(s32, s32) {}
WEAK void StepScreen(s32) {}
WEAK void Unload() {}
}  // namespace DrawingToy
}  // namespace title
