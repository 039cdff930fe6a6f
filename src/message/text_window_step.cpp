// The text box window's step of a frame: its opening, the box's step while it
// shows, and its closing.
#include "hosting/message/message_box.h"
#include "src/message/text_box.h"

namespace Message {

bool StepWindow() {
    TextState& t = text_state();
    if (!t.opening) return false;
    MessageBoxState& s = message_box_state();
    if (!t.closing) {
        // State 0: the window grows; the last step gives the box the state
        // its first page left.
        if (s.state == 0) {
            Text::AnimateWindow();
            return true;
        }
        const auto ended = [&] {
            const bool chosen = s.answered && s.state >= kMessageChoiceAcross && s.state <= kMessageChoiceThree;
            return chosen || s.state == kMessageClosed;
        };
        if (!ended()) message_box_next(nullptr);
        if (!ended()) return true;
        t.closing = 1;
    }
    Text::AnimateWindow();
    return t.opening != 0;
}

}  // namespace Message
