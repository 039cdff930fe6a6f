// Stand-ins for what is left of the game's message system: the message-box
// steps and their trace and whether the Player's message is open are not there.

#include "host/frame/input/input_step_services.h"
#include "render/twod/twod_services.h"
#include "src/message/text_services.h"
#include "seams/weak.h"
#include "hal/level/level_services.h"
#include "src/player/player_event_services.h"

// The message box's trace state is not there.
WEAK bool message_box_trace(MessageBoxTrace*) { return false; }

