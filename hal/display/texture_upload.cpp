/*
 * Hands texture uploads, cache flushes and DMA-style copies on to the 3D engine, with an optional
 * trace of the uploads on stderr. The upload windows kept in the image are only printed and reset
 * here; they do not limit what is passed to GX::LoadTex.
 */
#include "hal/display/texture_upload.h"

#include <cstdio>

#include "hal/memory/memory_helper_services.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "render/gx/gx.h"
#include "render/gx/gx_intake.h"

// The game's upload window words, in the console image so that a savestate
// carries them.
VX_IMAGE_BAND_OBJECT(TextureUploadWindows, vx_texture_upload_windows, 32);

TextureUploadWindows& texture_upload_windows() { return vx_texture_upload_windows; }

void gx_dma_copy_forward(u32 channel, const void* source, void* destination, u32 size) {
    gx_dma_copy(channel & 0xFF, source, destination, size);
}

void texcache_flush_thunk() { texcache_flush(); }
void texcache_flush_thunk2() { texcache_flush(); }

bool texture_log_enabled() {
    static const bool enabled = switch_present("VORNAX_TEX_LOG");
    return enabled;
}

void texture_upload_logged(const void* source, u32 offset, u32 size) {
    if (texture_log_enabled()) {
        const TextureUploadWindows& w = texture_upload_windows();
        std::fprintf(stderr, "[texup]  off=%05x size=%05x  A[%05x..%05x) B[%05x..%05x)\n", offset, size, w.a_begin,
                     w.a_end, w.b_begin, w.b_end);
    }
    GX::LoadTex(source, offset, size);
}

void texture_upload_windows_reset() {
    TextureUploadWindows& w = texture_upload_windows();
    w = {};
    w.a_begin = 0;
    // The ends are exclusive, so window A's end equals window B's begin and both windows span
    // 0x20000 bytes.
    w.a_end = 0x20000;
    w.b_begin = 0x20000;
    w.b_end = 0x40000;
    w.third = 0x18000;
}
