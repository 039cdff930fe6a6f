// Stand-ins for the title's message window and text layers: the window is
// always idle, keeps no answer and draws nothing, no text layer is set up, the option
// texts are not redrawn and no text tile set is made.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title {
namespace MsgWindow {
WEAK bool IsBusy() { return false; }
WEAK void Close() {}
WEAK void SetAnswer(u32) {}
WEAK void Draw() {}
}  // namespace MsgWindow
namespace Text {
WEAK void Setup(const u8*, u32, u32, u8*, u8*, u8*, const TitleFile*) {}
WEAK void LoadPalette() {}
WEAK void DrawOptions(const u8*) {}
WEAK u16* TileSet(u32) { return nullptr; }
}  // namespace Text
}  // namespace title
