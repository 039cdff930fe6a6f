// The game's frame-step word: how many console frames one game frame takes (2
// on a level, which is what the level boot and the shared bring-up write). It
// is the divider the console's idle wait and the host's pacer read, so that a
// level boot's 2 paces the frames at 30 game frames a second.
#include "hal/level/level_services.h"
#include "hal/threads/boot2_thread.h"

u32& game_frame_step_word() { return game_frame_divider(); }
