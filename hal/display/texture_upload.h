// The game's texture uploads as the host runs them: the logged upload, the reset
// of the two upload windows, the texture-cache flush entries of the texture and
// palette loaders, and the forward of the game's DMA-style copy to the 3D engine.
#pragma once

#include "hosting/types.h"

// Passes the channel's low byte on to the 3D engine's DMA-style copy.
void gx_dma_copy_forward(u32 channel, const void* source, void* destination, u32 size);

// The two entries through which the game's texture and palette loaders empty
// the 3D engine's texture cache.
void texcache_flush_thunk();
void texcache_flush_thunk2();

// Whether VORNAX_TEX_LOG is set (any value); decided on the first call.
bool texture_log_enabled();
// With the log on prints "[texup]  off=... size=...  A[..) B[..)" (the offset,
// the size and the two upload windows), then copies the size bytes at source
// to that offset of texture-image memory through the bank mapping.
void texture_upload_logged(const void* source, u32 offset, u32 size);
// Window A 0..0x20000, window B 0x20000..0x40000, the third word 0x18000 and
// the rest 0.
void texture_upload_windows_reset();
