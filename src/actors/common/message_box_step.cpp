// The centred message box's step: while the box is open (its first open flag)
// the message box step runs once; when that closes the message, the open flag
// is cleared. A unit of its own, so that the countdown's tests can stand in
// for it.
#include "hosting/message/message_box.h"
#include "src/actors/common/message_box_start.h"

bool MessageBox_Step() {
    const MessageBoxOpenWords w = message_box_open_words();
    if (!*w.open[0]) return false;
    message_box_next(nullptr);
    if (message_box_state().state != kMessageClosed) return true;
    *w.open[0] = 0;
    return false;
}
