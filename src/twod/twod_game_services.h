// What the 2D helpers need of services built elsewhere: the register layer's
// DMA request, the audited halfword copy and the OAM copy routines, the DMA
// end-interrupt row, the game's display-state byte and the DMA wait. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/dma.cpp and seams/display_2d.cpp.
#pragma once

#include "hosting/types.h"

// Performs a DMA transfer at once: count = control bits 0-20 in 32-bit units
// (bit 26) or 16-bit units, source fixed when bits 23-24 are 2, destination
// fixed when bits 21-22 are 2, an end interrupt when bit 30 is set; clears the
// enable bit when done.
void DmaRequest(u32 channel, u32 source, u32 destination, u32 control);
// Registers the channel's end-of-DMA handler and enables interrupt bit 8 + n.
void dma_end_handler_set(u32 channel, u32 (*callback)(void*), void* user);
// Copies 1024 bytes into engine A's or engine B's OAM.
void oam_copy_to_engine_a(const void* list);
void oam_copy_to_engine_b(const void* list);
// The game's display-state byte beside the clipper.
u8& game_display_state_byte();

// The bouncing-sprite scene's sprite definition for the current variant (null
// for none) and its corner sprite, from the 2D scene's tables.
struct BounceScene;
const void* bounce_scene_definition(BounceScene* scene);
void bounce_scene_corner_sprite(BounceScene* scene);
