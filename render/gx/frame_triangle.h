// The per-frame triangle list: the one hand-over from the geometry side to every
// drawing path (software rasteriser, graphics-card path, motion blending, probes).
//
// The geometry engine appends records in emission order while the game's 3D
// commands run; the list is emptied by gx_reset at the start of each 3D frame
// and its storage is kept. Readers take it with raster_frame_triangles once the
// frame's geometry is complete; nothing writes it while they draw.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

// A vertex as the open vertex list holds it (clip space).
struct GxVertex {
    float x, y, z, w;          // clip coordinates
    float s, t;                // texture coordinates in texels of the cartridge texture
    u32 colour;                // 0xAARRGGBB
    float ex, ey, ez, ew;      // eye-space position
    float nx, ny, nz;          // unit eye-space normal when the colour came from lighting, else 0
};
static_assert(sizeof(GxVertex) == 56);

// A screen vertex: the GxVertex fields with the first three replaced by the
// position in host-picture pixels (y downwards) and depth = (z / w + 1) / 2.
struct FrameVertex {
    float x, y, depth, w;
    float s, t;
    u32 colour;
    float ex, ey, ez, ew;
    float nx, ny, nz;
};
static_assert(sizeof(FrameVertex) == 56);
static_assert(offsetof(FrameVertex, colour) == offsetof(GxVertex, colour));
static_assert(offsetof(FrameVertex, nz) == offsetof(GxVertex, nz));

// One screen-space triangle of the current frame, exactly 200 bytes.
//
// Texture fields are those in force when the triangle was emitted. `pixels`
// points at the decoded colour words of a texture-cache entry (null when
// untextured); the words stay valid until the frame has been drawn, even when
// the cache is flushed meanwhile. s and t stay in the cartridge texture's texels:
// drawing paths multiply them by `texel_scale` before dividing by the size.
struct FrameTriangle {
    FrameVertex v[3];
    P32<const u32> pixels;
    s32 tex_width;          // texels of the bound picture (scaled size for an HD picture)
    s32 tex_height;
    u8 texel_scale;         // 1..8, 1 for the cartridge's own textures
    u8 pad0[3];
    u32 card_id;            // graphics-card texture id, 0 = none
    u8 face;                // bit 0 draw back faces, bit 1 draw front faces
    u8 alpha;               // 0..31
    u8 wrap;                // repeat s, repeat t, flip s, flip t (bits 0-3)
    u8 translucent;         // 0 or 1
    u8 mode;                // 0 modulation, 1 decal, 2 toon/highlight, 3 shadow
    u8 poly_id;             // 0..63
    u8 pad1[2];
    u32 teximage_param;     // the TEXIMAGE_PARAM word in force at emission
};
static_assert(sizeof(FrameTriangle) == 200);
static_assert(offsetof(FrameTriangle, pixels) == 168);
static_assert(offsetof(FrameTriangle, tex_width) == 172);
static_assert(offsetof(FrameTriangle, tex_height) == 176);
static_assert(offsetof(FrameTriangle, texel_scale) == 180);
static_assert(offsetof(FrameTriangle, card_id) == 184);
static_assert(offsetof(FrameTriangle, face) == 188);
static_assert(offsetof(FrameTriangle, alpha) == 189);
static_assert(offsetof(FrameTriangle, wrap) == 190);
static_assert(offsetof(FrameTriangle, translucent) == 191);
static_assert(offsetof(FrameTriangle, mode) == 192);
static_assert(offsetof(FrameTriangle, poly_id) == 193);
static_assert(offsetof(FrameTriangle, teximage_param) == 196);

// The current frame's list: its first record (null when empty) and its length.
FrameTriangle* raster_frame_triangles(int* count);
