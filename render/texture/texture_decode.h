// Console textures turned into plain colour words.
//
// Colour word: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7; 0 is fully
// transparent black. A decoded texture is width x height words, rows top to
// bottom, no padding. The decoder reads only the bytes the request says are
// readable and keeps no state.
#pragma once

#include <vector>

#include "hosting/types.h"

// Texture formats as TEXIMAGE_PARAM bits 26-28 name them.
enum TexFormat : int {
    kTexNone = 0,
    kTexA3I5 = 1,       // alpha 3 bits, palette index 5 bits
    kTexPal4 = 2,       // four colours, 2 bits per texel
    kTexPal16 = 3,      // sixteen colours, 4 bits per texel
    kTexPal256 = 4,     // 256 colours, one byte per texel
    kTexCompressed = 5, // 4x4-texel blocks with an index entry each
    kTexA5I3 = 6,       // alpha 5 bits, palette index 3 bits
    kTexDirect = 7,     // 16-bit colour with an alpha bit
};

struct TexDecodeRequest {
    const u8* texels = nullptr;
    s32 texel_length = 0;       // bytes readable from `texels` (negative reads as none)
    const u8* index = nullptr;  // 4x4 index entries, compressed format only
    s32 index_length = 0;
    const u8* palette = nullptr;  // colour 0 of the palette
    u32 palette_length = 0;
    s32 width = 0;
    s32 height = 0;
    int format = kTexNone;
    u8 colour0_transparent = 0;  // index 0 is transparent in formats 2, 3 and 4
};

// Largest texture the console can describe (1024 x 1024 texels); larger
// requests are refused rather than allocated.
inline constexpr s64 kTexMaxTexels = 1024 * 1024;

// Fills `pixels` with width x height colour words. True when decoded (texels
// past the end of short data in formats 2, 3, 4 and 7 stay 0); false when the
// request cannot be decoded: a non-positive or oversized size (pixels left as
// they were), an unknown format, or too little data for formats 1, 5 and 6
// (pixels left as width x height zero words).
bool tex_decode(const TexDecodeRequest& request, std::vector<u32>& pixels);

// RGB555 (red bits 0-4, green 5-9, blue 10-14; bit 15 ignored) widened to a
// colour word with alpha 255, each channel c as (c << 3) | (c >> 2).
inline u32 rgb555_to_argb(u32 colour) {
    u32 r = colour & 31, g = (colour >> 5) & 31, b = (colour >> 10) & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Mixes two RGB555 colours channel by channel as (w0 * a + w1 * b) / 8,
// truncated; bit 15 of the result is 0.
u16 rgb555_blend(u16 c0, u16 c1, unsigned w0, unsigned w1);
