// Geometry command intake: the FIFO unpacker and the direct command ports turn
// 32-bit stores into complete commands for gx_geometry_command, and the
// game-side send helpers feed blocks of words to the FIFO.
//
// Stores reach the intake through io_write (render/gx/gx.h: gx_fifo_write and
// gx_port_write are the same entries). Game thread only.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kGxFifoAddress = 0x04000400;
inline constexpr u32 kGxPortFirst = 0x04000440;
inline constexpr u32 kGxPortLast = 0x040005FF;

// One store to the FIFO port; one store to a command port (opcode = address bits 2-9).
void gx_write_fifo(u32 word);
void gx_write_port(u32 address, u32 value);

// Parameter words a command takes (0 to 32; opcodes without an entry take 1).
int gx_param_count(u32 opcode);

// The source of the block of words now being fed to the FIFO (null otherwise);
// motion recording uses it to recognise the same object in two ticks.
void gx_set_source_tag(const void* source);
const void* gx_source_tag();

// Game-side sends. A destination is either the FIFO port (kGxFifoAddress as a
// pointer) or ordinary memory.
void gx_copy_words(const u32* source, void* destination, u32 count);  // tagged
void gx_send_mtx33(const u32* source, void* destination);             // 9 words, tagged
void gx_send_mtx43(const u32* source, void* destination);             // 12 words, untagged
// A DMA-style transfer: count = control bits 0-20 words; bit 24 fixed source
// (fill with the word at the source); for the FIFO, bit 30 calls the channel's
// DMA-done handler, otherwise the geometry-FIFO handler runs when IE bit 21 is set.
void gx_dma_copy(u32 channel, const void* source, void* destination, u32 control);
// 128 no-operation words to the FIFO port; nothing for any other destination.
void gx_fifo_flush(void* destination);

// Interrupt handlers that the interrupt layer registers for the transfers above
// (null removes one): a DMA-done handler per channel 0..3 with its argument, and
// the geometry-FIFO handler, which receives the transfer's four arguments.
using GxDmaDoneHandler = void (*)(u32 argument);
using GxFifoIrqHandler = void (*)(u32 channel, const void* source, void* destination, u32 control);
void gx_register_dma_done_handler(u32 channel, GxDmaDoneHandler handler, u32 argument);
void gx_register_gxfifo_handler(GxFifoIrqHandler handler);

struct GxIntakeCounters {
    u32 port_writes = 0;
    u32 fifo_words = 0;
    u64 gxfifo_calls = 0;    // geometry-FIFO handler calls made by gx_dma_copy
    u64 dma_done_calls = 0;  // DMA-done calls made by gx_dma_copy
};
GxIntakeCounters& gx_intake_counters();

// True while a packed FIFO word is being worked off (the next word is a parameter).
bool gx_fifo_pending();
// Clears the FIFO unpacker and the port gatherer (gx_reset); counters are kept.
void gx_intake_clear();
