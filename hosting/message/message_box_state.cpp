// The message system's state in the console image, so that a savestate
// carries an open box with it; zero (no box) until the game opens one.
#include "hosting/image_band.h"
#include "hosting/message/message_box.h"

VX_IMAGE_BAND_OBJECT(MessageBoxState, vx_message_box_state, 32);

MessageBoxState& message_box_state() { return vx_message_box_state; }
