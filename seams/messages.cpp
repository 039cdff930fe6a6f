// Stand-ins for the game's message system and text layer until they are
// built: the message state is a host static that no opener sets up (state 0,
// so the step does nothing), a layout has no width, no line is measured,
// drawn, copied or scrolled, no button confirms, the box has no sprites, and
// the current player's input words are all 0.

#include "hosting/message/message_services.h"
#include "src/cutscene/cutscene_services.h"
#include "seams/weak.h"

WEAK MessageBoxState& message_box_state() {
    static MessageBoxState state = {};
    return state;
}
WEAK u16 text_layout_width(const void*) { return 0; }
namespace Text {
WEAK u32 MeasureLine(u32) { return 0; }
WEAK void DrawLine() {}
WEAK void BlitLineGlyphs(u32) {}
WEAK void ScrollLineStep() {}
}  // namespace Text
namespace Message {
WEAK u32 CheckAdvanceInput() { return 0; }
}  // namespace Message
WEAK const void* message_cursor_sprite(u32) { return nullptr; }
WEAK const void* message_arrow_sprite(bool) { return nullptr; }
WEAK MessageBoxInput message_box_input() { return {}; }

namespace Message {
// No message box opens.
WEAK void Open(u16) {}
}  // namespace Message
