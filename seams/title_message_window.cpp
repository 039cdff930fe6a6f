// Stand-ins for the title's message window and text layers: the window is
// always idle and draws nothing, and the option texts are not redrawn.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title {
namespace MsgWindow {
WEAK bool IsBusy() { return false; }
WEAK void Close() {}
WEAK void Draw() {}
}  // namespace MsgWindow
namespace Text {
WEAK void DrawOptions(u8*) {}
}  // namespace Text
}  // namespace title
