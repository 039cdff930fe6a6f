// The console's four DMA channels as the register layer carries them out: a
// request runs at once, leaves its addresses and its control word (enable bit
// clear) in the channel's registers, and raises the channel's end interrupt
// when its control word asks for one, delivered as the other interrupts are.
// State: the channels' registers in the register block and the DMA rows of the
// interrupt callback band (hal/threads/irq.h); main thread only.
#pragma once

#include "hosting/types.h"

// The channel's registers: source, destination and control word.
inline constexpr u32 dma_source_register(u32 channel) { return 0x040000B0 + 12 * (channel & 3); }
inline constexpr u32 dma_destination_register(u32 channel) { return 0x040000B4 + 12 * (channel & 3); }
inline constexpr u32 dma_control_register(u32 channel) { return 0x040000B8 + 12 * (channel & 3); }
// The channel's end-interrupt bit of IE and IF (bits 8-11).
inline constexpr u32 dma_irq_bit(u32 channel) { return 1u << (8 + (channel & 3)); }

// Performs a DMA transfer at once: count = control bits 0-20 in 32-bit units
// (bit 26) or 16-bit units, source fixed when bits 23-24 are 2, destination
// fixed when bits 21-22 are 2, an end interrupt when bit 30 is set; clears the
// enable bit when done. A null address is told and the request dropped.
void DmaRequest(u32 channel, u32 source, u32 destination, u32 control);
// Registers the channel's end-of-DMA handler (its row of the callback band,
// with the user word as its argument) and enables interrupt bit 8 + n.
void dma_end_handler_set(u32 channel, u32 (*callback)(void*), void* user);
