// The game's message-box step of a Stage frame: the centred box's step.
#include "render/twod/twod_services.h"
#include "src/actors/common/message_box_start.h"

void message_box_step() { MessageBox_Step(); }
