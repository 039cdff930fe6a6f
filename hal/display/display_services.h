// The words of the game's image that the display helpers read and write: the
// VRAM bank record, the default DMA channel word and the base tile word of the
// text helpers. They live in the console image (hal/display/display_helpers.cpp).
#pragma once

#include "hosting/types.h"

// The game's DMA copy of 16-bit units (src/twod/dma.cpp).
namespace Dma {
void Copy16(u32 channel, const void* src, void* dst, u32 bytes);
}  // namespace Dma

// Two 16-bit masks (bit n = bank A + n): [0] the banks handed back to the LCD
// controller, [1] the banks assigned to engine A's backgrounds.
u16* game_vram_bank_record();
// The game's default DMA channel (-1: copies use the processor).
s32& game_default_dma_channel();
// Added to every character the text helpers store in a map entry.
u16& game_map_base_tile();
