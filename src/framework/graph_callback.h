// The current graph callback: the display callback object every scene installs
// (its first word a four-slot table: 0 the phase entry, 1 the render beat, 2
// the display gate, 3 the vertical-blank entry), which the host frame calls once
// a frame; null when no scene installed one.
//
// Beside it, the current scene's per-frame flag byte: a scene raises it during
// its frame and the vertical blank clears it after the block's blank entry.
//
// Start: null. Stop: the scene that installed it clears it. State: one word and
// the flag byte in an image band (data_0209d4a8), so a savestate carries them.
// Game thread.
#pragma once

#include "hosting/types.h"

void* game_current_graphics_block();
void game_current_graphics_block_set(void* callback);
u8& game_scene_frame_flag();
// Clears the flag when `block` is the current graphics block (the blank's step 4).
void scene_frame_flag_clear(void* block);
