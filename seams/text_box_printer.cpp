// Stand-ins for the printer of the message-box bank (the level's and the
// versus screens' second message printer) until it is built: no bank is
// loaded, so it holds no message, prints nothing and every text it is asked
// for has ended.

#include "seams/weak.h"
#include "src/pause/pause_services.h"

namespace TextBox {
WEAK u32 MessageCount() { return 0; }
WEAK bool MessageEntry(u32, u16* width, u8* lines) {
    if (width) *width = 0;
    if (lines) *lines = 0;
    return false;
}
WEAK void SetMessage(u32) {}
WEAK void ResetState() {}
WEAK void LayoutLine() {}
WEAK u32 FlushLine(u32) { return 0; }
WEAK u8 State() { return 8; }
WEAK u8& FlushedLines() {
    static u8 lines = 0;
    return lines;
}
WEAK u8 ChoiceLine() { return 0; }
WEAK u8 ChoiceSlot(u32) { return 0; }
WEAK u32 PrintCentred(u32, u32) { return 0; }
WEAK u32 PrintSubLine() { return 0; }
WEAK void ClearText(bool) {}
}  // namespace TextBox
