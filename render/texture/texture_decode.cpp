/*
 * Turns console texel data into colour words, one whole texture per call. tex_decode works on a
 * copy of the request, refuses bad sizes before it allocates, zeroes the output and hands it to
 * the decoder for the format. The decoders write just the texels they can produce, so the zero
 * fill is what makes skipped or missing texels transparent. Colour lookups in the paletted formats
 * share one bounds-checked reader, and no state is kept between calls.
 */
#include "render/texture/texture_decode.h"

namespace {

// Palette colour i, or 0 (black) when its two bytes are not both readable.
struct Palette {
    const u8* bytes;
    u32 length;

    u16 colour(u32 i) const {
        // The 64-bit product cannot wrap for a large i. With length 5, colour 1 (bytes 2 and 3) is
        // read, but colour 2 would need byte 5 and gives 0.
        u64 lo = u64{2} * i;
        if (!bytes || lo + 1 >= length) return 0;
        return static_cast<u16>(bytes[lo] | bytes[lo + 1] << 8);
    }
};

u32 readable(s32 length) { return length > 0 ? static_cast<u32>(length) : 0; }

// Formats 1 and 6: one byte per texel holding an index and an alpha.
bool decode_alpha_indexed(const TexDecodeRequest& r, const Palette& pal, u32 n, unsigned index_bits,
                          std::vector<u32>& out) {
    // Asking for all n bytes here lets the loop index without a test; one byte too few fails the
    // whole texture and leaves it zero.
    if (readable(r.texel_length) < n) return false;
    // With 5 index bits alpha_max is 7, so texel 0x65 has a = 3, alpha 3 * 255 / 7 = 109 and index
    // 5.
    const unsigned alpha_max = (1u << (8 - index_bits)) - 1;
    const u8 index_mask = static_cast<u8>((1u << index_bits) - 1);
    for (u32 i = 0; i < n; ++i) {
        u8 texel = r.texels[i];
        u32 a = texel >> index_bits;
        u32 alpha = a * 255 / alpha_max;
        u32 rgb = rgb555_to_argb(pal.colour(texel & index_mask)) & 0x00FFFFFFu;
        out[i] = alpha << 24 | rgb;
    }
    return true;
}

// Formats 2, 3 and 4: `bits` per texel, lowest bits first within each byte.
void decode_paletted(const TexDecodeRequest& r, const Palette& pal, u32 n, unsigned bits,
                     std::vector<u32>& out) {
    const u32 per_byte = 8 / bits;
    const u32 mask = (1u << bits) - 1;
    const u32 length = readable(r.texel_length);
    for (u32 i = 0; i < n; ++i) {
        u32 byte = i / per_byte;
        if (byte >= length) break;
        // With 2 bits per texel, texel 5 is in byte 1 and is shifted down by 2.
        u32 index = (r.texels[byte] >> (bits * (i % per_byte))) & mask;
        if (index == 0 && r.colour0_transparent) continue;
        out[i] = rgb555_to_argb(pal.colour(index));
    }
}

void decode_direct(const TexDecodeRequest& r, u32 n, std::vector<u32>& out) {
    const u64 length = readable(r.texel_length);
    for (u32 i = 0; i < n; ++i) {
        if (u64{2} * i + 1 >= length) break;
        u16 word = static_cast<u16>(r.texels[2 * i] | r.texels[2 * i + 1] << 8);
        // With bit 15 clear the word stays 0, so the colour bits are dropped too.
        if (word & 0x8000) out[i] = rgb555_to_argb(word);
    }
}

bool decode_compressed(const TexDecodeRequest& r, const Palette& pal, std::vector<u32>& out) {
    // Whole blocks only: a width of 10 gives bw = 2, and columns 8 and 9 keep the zero fill.
    const s32 bw = r.width / 4, bh = r.height / 4;
    const u64 blocks = static_cast<u64>(bw) * static_cast<u64>(bh);
    if (readable(r.texel_length) < blocks * 4 || !r.index || readable(r.index_length) < blocks * 2)
        return false;
    for (s32 by = 0; by < bh; ++by) {
        for (s32 bx = 0; bx < bw; ++bx) {
            const u64 k = static_cast<u64>(by) * bw + bx;
            const u8* t = r.texels + 4 * k;
            const u32 texel_word = t[0] | t[1] << 8 | t[2] << 16 | static_cast<u32>(t[3]) << 24;
            const u16 entry = static_cast<u16>(r.index[2 * k] | r.index[2 * k + 1] << 8);
            // p counts pairs of colours, hence the 2 * p below: entry 0x8003 is mode 2 with p = 3
            // and uses colours 6 to 9.
            const u32 p = entry & 0x3FFF;
            const u32 mode = entry >> 14;
            const u16 c0 = pal.colour(2 * p), c1 = pal.colour(2 * p + 1);
            u32 colours[4];
            colours[0] = rgb555_to_argb(c0);
            colours[1] = rgb555_to_argb(c1);
            switch (mode) {
            case 0:
                colours[2] = rgb555_to_argb(pal.colour(2 * p + 2));
                colours[3] = 0;
                break;
            case 1:
                colours[2] = rgb555_to_argb(rgb555_blend(c0, c1, 4, 4));
                colours[3] = 0;
                break;
            case 2:
                colours[2] = rgb555_to_argb(pal.colour(2 * p + 2));
                colours[3] = rgb555_to_argb(pal.colour(2 * p + 3));
                break;
            default:
                // For channel values 31 and 0 the two mixes give 5 * 31 / 8 = 19 and 3 * 31 / 8 =
                // 11.
                colours[2] = rgb555_to_argb(rgb555_blend(c0, c1, 5, 3));
                colours[3] = rgb555_to_argb(rgb555_blend(c0, c1, 3, 5));
                break;
            }
            for (int y = 0; y < 4; ++y) {
                const s32 py = 4 * by + y;
                if (py >= r.height) break;
                const u32 row = (texel_word >> (8 * y)) & 0xFF;
                for (int x = 0; x < 4; ++x) {
                    const s32 px = 4 * bx + x;
                    if (px >= r.width) break;
                    out[static_cast<u64>(py) * r.width + px] = colours[(row >> (2 * x)) & 3];
                }
            }
        }
    }
    return true;
}

}  // namespace

u16 rgb555_blend(u16 c0, u16 c1, unsigned w0, unsigned w1) {
    u16 result = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        unsigned a = (c0 >> shift) & 31, b = (c1 >> shift) & 31;
        // Dividing before the shift drops the remainder, which would otherwise spill into the
        // channel below.
        result |= static_cast<u16>(((w0 * a + w1 * b) / 8) << shift);
    }
    return result;
}

bool tex_decode(const TexDecodeRequest& request, std::vector<u32>& pixels) {
    // A missing pointer has nothing readable behind it, whatever its length says.
    TexDecodeRequest r = request;
    // Clearing the length lets the decoders test lengths alone before they read texels.
    if (!r.texels) r.texel_length = 0;
    if (!r.index) r.index_length = 0;
    if (r.width <= 0 || r.height <= 0) return false;
    const s64 texels = static_cast<s64>(r.width) * r.height;
    if (texels > kTexMaxTexels) return false;
    const u32 n = static_cast<u32>(texels);
    pixels.assign(n, 0);
    const Palette pal{r.palette, r.palette_length};
    switch (r.format) {
    case kTexA3I5: return decode_alpha_indexed(r, pal, n, 5, pixels);
    case kTexPal4: decode_paletted(r, pal, n, 2, pixels); return true;
    case kTexPal16: decode_paletted(r, pal, n, 4, pixels); return true;
    case kTexPal256: decode_paletted(r, pal, n, 8, pixels); return true;
    case kTexCompressed: return decode_compressed(r, pal, pixels);
    case kTexA5I3: return decode_alpha_indexed(r, pal, n, 3, pixels);
    case kTexDirect: decode_direct(r, n, pixels); return true;
    default: return false;
    }
}
