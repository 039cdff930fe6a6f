// The game's message-box step of a Stage frame: the centred box's step, or,
// without one, the text box window's.
#include "render/twod/twod_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/message/text_box.h"

void message_box_step() {
    if (!MessageBox_Step()) Message::StepWindow();
}
