// Compressed streams that lie in the game's data rather than in a file,
// decoded into a console destination with that destination's room. A stream
// that is missing, claims more than the room or ends early is refused with
// one line naming it, and nothing is written.
//
// Start and stop: nothing to start. State: none. Game thread.
#pragma once

#include "hosting/types.h"

// `what` names the stream in the refusal line ("the start-up picture's
// characters"); true when it was decoded.
bool decode_game_data(const char* what, const u8* data, u32 size, u32 destination);
