// The current graph callback: the display callback object every scene installs
// (its first word a four-slot table: 0 the phase entry, 1 the render beat, 2
// the display gate, 3 the vertical-blank entry), which the host frame calls once
// a frame; null when no scene installed one.
//
// Start: null. Stop: the scene that installed it clears it. State: one word in
// an image band (data_0209d4a8), so a savestate carries it. Game thread.
#pragma once

void* game_current_graphics_block();
void game_current_graphics_block_set(void* callback);
