// Engine B's scan-out: the backgrounds, the sprites, the per-pixel reference
// renderer and the row-wise fast renderer.

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/engb.h"
#include "render/twod/twod.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

constexpr u32 kRegB = 0x04001000;
constexpr u32 kBgVramB = 0x06200000;
constexpr u32 kObjVramB = 0x06600000;
constexpr u32 kBgPaletteB = 0x05000400;
constexpr u32 kObjPaletteB = 0x05000600;
constexpr u32 kOamB = 0x07000400;
constexpr u32 kObjExtPalette = 0x068A0000;

// Indexed by BG mode, then by background number. Types above 1 stand only in the columns of BG2
// and BG3, which the affine register arithmetic relies on. A 3 is provisional: engb_read_bg_layer
// may turn it into 4 or 5 from the control register.
constexpr int kTypeTable[6][4] = {
    {1, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 2, 2}, {1, 1, 1, 3}, {1, 1, 2, 3}, {1, 1, 3, 3},
};
// Width and height in pixels, chosen by bits 14 and 15 of the control register. They must stay
// powers of two, because wrapping masks coordinates with size - 1.
constexpr int kBitmapSize[4][2] = {{128, 128}, {256, 256}, {512, 256}, {512, 512}};

// Sign-extends a 28-bit reference point: the left shift drops the top four bits and moves bit 27
// into the sign, and the right shift spreads it. 0x0FFFFFFF becomes -1, while 0x00000100 stays
// 256.
s32 sign28(u32 v) { return static_cast<s32>(v << 4) >> 4; }

// `at` is a byte offset, slot * 8 plus 0, 2 or 4 for the three attributes, not a slot number.
u16 oam16(const u8* oam, int at) {
    u16 v;
    std::memcpy(&v, oam + at, 2);
    return v;
}

// The palette number counts only with an extended palette, where it picks one of 16 sets of 256
// colours; the standard palette is a single set.
u32 bg_colour(const EngBLayer& l, u32 index, u32 palette) {
    if (l.extpal) return qv_color_to_host(mem16(l.extpal + 2 * (palette * 256 + index)));
    return qv_color_to_host(mem16(kBgPaletteB + 2 * index));
}

// 5-bit channel brightness of engine B's BLDCNT modes 2 and 3.
u32 bright5(u32 p, int evy, bool up) {
    u32 out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        u32 c = ((p >> shift) & 0xFF) >> 3;
        // The product is taken before the shift by 4. With c = 10 and evy = 8, up gives 10 + (21 *
        // 8 >> 4) = 20 and down gives 10 - (80 >> 4) = 5. The 20 then widens to 8 bits as 160 | 5
        // = 165.
        c = up ? c + ((31 - c) * static_cast<u32>(evy) >> 4) : c - (c * static_cast<u32>(evy) >> 4);
        if (c > 31) c = 31;
        out |= ((c << 3) | (c >> 2)) << shift;
    }
    return out;
}

// Works on 8-bit channels, unlike bright5, and runs after the colour effects. A channel of 100 at
// level 8 becomes 100 + 155 * 8 / 16 = 177 in mode 1 and 50 in mode 2; level 16 reaches full white
// or black. Other modes and level 0 return the pixel unchanged.
u32 master(u32 p, int level, int mode) {
    if (!level || (mode != 1 && mode != 2)) return p;
    u32 out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        u32 c = (p >> shift) & 0xFF;
        c = mode == 1 ? c + (255 - c) * static_cast<u32>(level) / 16 : c - c * static_cast<u32>(level) / 16;
        out |= c << shift;
    }
    return out;
}

// The registers of one frame, read once before the first pixel. `windows` points into the shared
// Scratch, so the struct is good only until the next read_frame.
struct FrameRegs {
    EngBLayer layers[4];
    WindowState* windows;
    BlendParams blend;
    int evy;
    int master_level, master_mode;
    u32 backdrop;
};

// Working memory shared by the fast and the reference renderer. Both refill it through read_frame
// before use, so nothing in it carries over from one to the other.
struct Scratch {
    SubSprItem items[kQvCells];
    u8 objwin[kQvCells];
    WindowState windows;
};

void read_frame(FrameRegs& f, Scratch& s, u32 d, const u8* hide) {
    for (int n = 0; n < 4; ++n) f.layers[n] = engb_read_bg_layer(n, d);
    // The sprite pass has to come before read_windows, which is handed the OBJ window mask that
    // the pass fills.
    engb_obj_pass(d, hide, s.items, s.objwin);
    s.windows = read_windows(1, d, true, s.objwin);
    f.windows = &s.windows;
    f.blend = read_blend(1);
    // The field can hold up to 31, but 16 sixteenths is already the full effect; the same limit
    // applies to the master level below.
    f.evy = std::min(reg16(kRegB + 0x54) & 0x1F, 16);
    const u16 mb = reg16(kRegB + 0x6C);
    f.master_level = std::min(mb & 0x1F, 16);
    f.master_mode = (mb >> 14) & 3;
    f.backdrop = qv_color_to_host(mem16(kBgPaletteB));
}

// A candidate for the top or second place of a pixel. The layer number doubles as the bit position
// in the first and second target masks of the blend registers, so the numbering cannot be changed
// on its own.
struct Found {
    u32 colour;
    int layer;  // 0-3 BG, 4 sprite, 5 backdrop
    bool semi;
};

// The colour effects and the master brightness of one pixel.
u32 finish(const FrameRegs& f, u8 wb, int found, const Found& top, const Found& second) {
    u32 out = top.colour;
    if (found && !f.blend.off && (wb & 0x20)) {
        const BlendParams& b = f.blend;
        // When one layer was found, `second` still holds the backdrop as layer 5, so a lone
        // background or sprite can blend with the backdrop if that bit is set.
        const bool second_target = b.second & (1u << second.layer);
        // A semi-transparent sprite blends by itself: neither the effect mode nor the first target
        // mask is asked.
        if (top.semi) {
            if (second_target) out = blend_alpha(top.colour, second.colour, b.eva, b.evb);
        } else if (b.first & (1u << top.layer)) {
            if (b.mode == 1) {
                if (second_target) out = blend_alpha(top.colour, second.colour, b.eva, b.evb);
            } else if (b.mode == 2 || b.mode == 3) {
                out = bright5(top.colour, f.evy, b.mode == 2);
            }
        }
    }
    return master(out, f.master_level, f.master_mode);
}

// Allocated on first use and kept for the process; the sprite items alone take 8 bytes for each of
// the 256 x 192 pixels, which is too much to put on the stack lightly.
Scratch& scratch() {
    static Scratch* s = new Scratch();
    return *s;
}

// `differ` counts scan-outs with at least one wrong pixel and `pixels` adds up the wrong pixels in
// them. `scanouts` runs even when checking is off, so a mismatch is reported with its number since
// the start.
struct Verify {
    u32* picture = nullptr;  // the reference picture of the comparison
    bool tried = false;
    long compared = 0, differ = 0, pixels = 0, scanouts = 0;
};
Verify& verify() {
    static Verify v;
    return v;
}

}  // namespace

EngBLayer engb_read_bg_layer(int n, u32 d) {
    EngBLayer l;
    const int mode = d & 7;
    // Type 0 comes back for a disabled background and for modes 6 and 7, which must not reach the
    // table of six rows.
    if (!(d & (0x100u << n)) || mode > 5) return l;
    const u16 cnt = reg16(kRegB + 0x08 + 2 * n);
    int type = kTypeTable[mode][n];
    // Bit 7 turns an extended background into a bitmap and bit 2 then selects direct colour. What
    // remains type 3 has bit 7 clear, yet its tiles are 256-colour, which is why bpp8 is forced
    // for it below.
    if (type == 3 && (cnt & 0x80)) type = (cnt & 4) ? 5 : 4;
    l.type = type;
    l.priority = cnt & 3;
    l.bpp8 = (cnt & 0x80) || type == 3;
    l.char_base = kBgVramB + ((cnt >> 2) & 15) * 0x4000;
    // The same five bits count blocks of 0x800 bytes for a map and of 0x4000 for a bitmap: a value
    // of 3 means offset 0x1800 or 0xC000. This needs the final type, so it follows the choice
    // between 3, 4 and 5.
    l.screen_base = kBgVramB + ((cnt >> 8) & 31) * (type >= 4 ? 0x4000 : 0x800);
    if (type == 1) {
        l.width = (cnt & 0x4000) ? 64 : 32;
        l.height = (cnt & 0x8000) ? 64 : 32;
        l.hofs = reg16(kRegB + 0x10 + 4 * n) & 0x1FF;
        l.vofs = reg16(kRegB + 0x12 + 4 * n) & 0x1FF;
    } else {
        const int sz = (cnt >> 14) & 3;
        if (type >= 4) {
            l.width = kBitmapSize[sz][0];
            l.height = kBitmapSize[sz][1];
        } else {
            l.width = l.height = 128 << sz;
        }
        l.wrap = cnt & 0x2000;
        // Affine registers exist for BG2 and BG3, 0x10 bytes apart, and the type table lets no
        // other background get here. The matrix entries are signed with 8 fraction bits, as are
        // the reference points.
        const u32 a = kRegB + 0x20 + 0x10 * static_cast<u32>(n - 2);
        l.pa = static_cast<s16>(reg16(a));
        l.pb = static_cast<s16>(reg16(a + 2));
        l.pc = static_cast<s16>(reg16(a + 4));
        l.pd = static_cast<s16>(reg16(a + 6));
        l.x = sign28(reg32(a + 8));
        l.y = sign28(reg32(a + 12));
    }
    if ((d & 0x40000000u) && l.bpp8 && type <= 3) {
        int slot = n;
        // On BG0 and BG1 bit 13 moves the background from extended palette slot 0 or 1 to slot 2
        // or 3. On affine backgrounds the same bit means wrapping, hence the test on n.
        if (n < 2 && (cnt & 0x2000)) slot = n + 2;
        l.extpal = 0x06898000u + static_cast<u32>(slot) * 0x2000;
    }
    return l;
}

u32 engb_sample_bg(const EngBLayer& l, int x, int y) {
    if (l.type == 0) return 0;
    if (l.type == 1) {
        // Sizes are 256 or 512 pixels, so the mask wraps the scrolled position around the map.
        const int px = (x + l.hofs) & (l.width * 8 - 1);
        const int py = (y + l.vofs) & (l.height * 8 - 1);
        // A map larger than 32 x 32 tiles is stored as separate blocks of 1024 entries. In a 64 x
        // 64 map, px = 300 and py = 260 give block 1 * 2 + 1 = 3, then row 0 and column 5 inside
        // it, so entry 3077.
        const int block = (py / 256) * (l.width / 32) + px / 256;
        const u16 e = mem16(l.screen_base + 2u * static_cast<u32>(block * 1024 + ((py / 8) % 32) * 32 + (px / 8) % 32));
        int col = px % 8, row = py % 8;
        if (e & 0x400) col = 7 - col;
        if (e & 0x800) row = 7 - row;
        const u32 tile = e & 0x3FF;
        if (l.bpp8) {
            const u32 index = mem8(l.char_base + tile * 64 + static_cast<u32>(row * 8 + col));
            if (!index) return 0;
            return l.extpal ? bg_colour(l, index, e >> 12) : qv_color_to_host(mem16(kBgPaletteB + 2 * index));
        }
        const u8 byte = mem8(l.char_base + tile * 32 + static_cast<u32>(row * 4 + col / 2));
        // Two pixels share a byte, the left one in the low half. Colour 0 of any 16-colour palette
        // is transparent, so the nibble is tested before the palette number is added.
        const u32 nibble = (col & 1) ? byte >> 4 : byte & 15u;
        if (!nibble) return 0;
        return qv_color_to_host(mem16(kBgPaletteB + 2 * ((e >> 12) * 16u + nibble)));
    }
    // The position is worked out from the frame's registers for each pixel, with 8 fraction bits.
    // With pa = 128, pb = 0 and l.x = 0, screen column 3 gives fx = 384 and texel column 1, so the
    // picture appears at twice its width.
    const s32 fx = l.x + l.pa * x + l.pb * y;
    const s32 fy = l.y + l.pc * x + l.pd * y;
    int tx = fx >> 8, ty = fy >> 8;
    if (l.wrap) {
        // The mask also brings negative positions back in: -1 becomes width - 1. Without wrapping,
        // anything outside the picture is transparent.
        tx &= l.width - 1;
        ty &= l.height - 1;
    } else if (fx < 0 || fy < 0 || tx >= l.width || ty >= l.height) {
        return 0;
    }
    if (l.type == 4) {
        const u32 index = mem8(l.screen_base + static_cast<u32>(ty * l.width + tx));
        return index ? qv_color_to_host(mem16(kBgPaletteB + 2 * index)) : 0;
    }
    if (l.type == 5) {
        // Direct-colour texels carry their own opacity in bit 15, so black with the bit set is
        // drawn and a cleared bit shows what lies behind.
        const u16 v = mem16(l.screen_base + static_cast<u32>(ty * l.width + tx) * 2);
        return (v & 0x8000) ? qv_color_to_host(v) : 0;
    }
    // Affine maps are one plain grid, without the 32 x 32 blocks of text maps. In a 256-pixel wide
    // map, tx = 20 and ty = 9 give 32 * 1 + 2 = 34.
    const u32 map_index = static_cast<u32>((l.width / 8) * (ty / 8) + tx / 8);
    u32 tile, palette = 0;
    int col = tx % 8, row = ty % 8;
    if (l.type == 2) {
        // One-byte entries have room for the tile number alone, so this type has no flips and
        // stays on palette 0.
        tile = mem8(l.screen_base + map_index);
    } else {
        const u16 e = mem16(l.screen_base + map_index * 2);
        tile = e & 0x3FF;
        if (e & 0x400) col = 7 - col;
        if (e & 0x800) row = 7 - row;
        palette = e >> 12;
    }
    if (l.bpp8) {
        const u32 texel = mem8(l.char_base + tile * 64 + static_cast<u32>(row * 8 + col));
        return texel ? bg_colour(l, texel, palette) : 0;
    }
    const u8 byte = mem8(l.char_base + tile * 32 + static_cast<u32>(row * 4 + col / 2));
    const u32 nibble = (col & 1) ? byte >> 4 : byte & 15u;
    return nibble ? qv_color_to_host(mem16(kBgPaletteB + 2 * (palette * 16 + nibble))) : 0;
}

void sub_obj_hide_flags(u32 d, u8* hide);

void engb_obj_pass(u32 d, const u8* hide, SubSprItem* items, u8* objwin_mask) {
    // Cleared ahead of the enable test, so with sprites off the renderers still get an empty layer
    // and an empty mask.
    std::memset(items, 0, sizeof(SubSprItem) * kQvCells);
    std::memset(objwin_mask, 0, kQvCells);
    if (!(d & 0x1000)) return;
    const u8* oam = mem(kOamB);
    const u8* tiles = mem(kObjVramB);
    // The palettes as host pixels, converted once per pass (the extended ones
    // only when a 256-colour sprite uses them).
    u32 palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = qv_color_to_host(mem16(kObjPaletteB + 2u * static_cast<u32>(i)));
    static u32 ext_palette[16 * 256];
    // Local while the table is static: the extended colours are converted afresh in each pass that
    // needs them and do not survive a palette change.
    bool ext_read = false;
    int indices[128];
    // Slots run from last to first, and a later write replaces an equal or weaker priority. So of
    // slots 5 and 9 with the same priority slot 5 wins, while slot 9 with priority 0 holds out
    // against slot 5 with priority 1. Reversing the loop would turn the ties around.
    for (int slot = 127; slot >= 0; --slot) {
        if (hide && hide[slot]) continue;
        const u16 a0 = oam16(oam, slot * 8), a1 = oam16(oam, slot * 8 + 2), a2 = oam16(oam, slot * 8 + 4);
        ObjGeometry g;
        if (!obj_geometry(oam, a0, a1, &g)) continue;
        const int mode = (a0 >> 10) & 3;
        if (mode == 3 && (a2 >> 12) == 0) continue;
        const u8 p = static_cast<u8>((a2 >> 10) & 3);
        const u32 tile = a2 & 0x3FF;
        const int i0 = std::max(0, -g.y), i1 = std::min(g.box_h, kQvHeight - g.y);
        const int j0 = std::max(0, -g.x), j1 = std::min(g.box_w, kQvWidth - g.x);
        if (mode != 3) {
            // Tile sprites a row at a time.
            const bool extended = (a0 & 0x2000) && (d & 0x80000000u);
            if (extended && !ext_read) {
                ext_read = true;
                for (int k = 0; k < 16 * 256; ++k)
                    ext_palette[k] = qv_color_to_host(mem16(kObjExtPalette + 2u * static_cast<u32>(k)));
            }
            // The indices are looked up directly, so for 16-colour sprites they must already
            // include the palette number; with extended palettes that number picks a block of 256
            // here instead.
            const u32* colours = extended ? ext_palette + (a2 >> 12) * 256u : palette;
            for (int i = i0; i < i1; ++i) {
                if (g.affine)
                    affine_row_indices(tiles, d, a0, a2, g, i, j0, j1, indices);
                else
                    obj_row_indices(tiles, d, a0, a1, a2, g, i, j0, j1, indices);
                const int row_at = (g.y + i) * kQvWidth + g.x;
                for (int j = j0; j < j1; ++j) {
                    const int index = indices[j];
                    if (!index) continue;
                    // Sprites of the OBJ window paint nothing: their opaque pixels mark the mask,
                    // whatever their priority.
                    if (mode == 2) {
                        objwin_mask[row_at + j] = 1;
                        continue;
                    }
                    SubSprItem& it = items[row_at + j];
                    if (it.set && it.priority < p) continue;
                    it.colour = colours[index];
                    it.set = 1;
                    it.priority = p;
                    it.semi = mode == 1;
                }
            }
            continue;
        }
        // Bitmap sprites texel by texel.
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j) {
                int tx, ty;
                if (!obj_texel(g, a1, j, i, &tx, &ty)) continue;
                u32 at;
                if (d & 0x40) {
                    // One-dimensional mapping: the tile number counts steps of 128 or 256 bytes
                    // and the rows follow each other without a gap. Tile 3 starts at byte 384 or
                    // 768.
                    at = tile * ((d & 0x400000) ? 256u : 128u) + static_cast<u32>(tx + g.w * ty) * 2;
                } else {
                    const u32 width = (d & 0x20) ? 256 : 128, m = (d & 0x20) ? 31 : 15;
                    at = (static_cast<u32>(tx) + width * static_cast<u32>(ty) + ((tile & m) | (tile & ~m) << 3) * 8) * 2;
                }
                // The mask keeps the address even and inside the 128 KB of object memory.
                const u16 v = mem16(kObjVramB + (at & 0x1FFFE));
                if (!(v & 0x8000)) continue;
                SubSprItem& it = items[(g.y + i) * kQvWidth + g.x + j];
                if (it.set && it.priority < p) continue;
                it.colour = qv_color_to_host(v);
                it.set = 1;
                it.priority = p;
                it.semi = 0;
            }
    }
}

void engb_render_reference(u32* picture, u32 d, const u8* hide) {
    // Display mode 0 and forced blank show white, with no registers read and no brightness
    // applied.
    if (((d >> 16) & 3) == 0 || (d & 0x80)) {
        std::fill(picture, picture + kQvCells, 0xFFFFFFFFu);
        return;
    }
    Scratch& s = scratch();
    FrameRegs f;
    read_frame(f, s, d, hide);
    for (int y = 0; y < kQvHeight; ++y)
        for (int x = 0; x < kQvWidth; ++x) {
            const u8 wb = window_bits(*f.windows, x, y);
            Found top{f.backdrop, 5, false}, second{f.backdrop, 5, false};
            int found = 0;
            const SubSprItem& it = s.items[y * kQvWidth + x];
            // Goes from the front priority to the back and stops at two hits, all that finish can
            // use. Within a priority the sprite comes before the backgrounds, and a lower
            // background number before a higher one. The fast renderer has to keep this order.
            for (int prio = 0; prio < 4 && found < 2; ++prio) {
                if (it.set && it.priority == prio && (wb & 0x10)) {
                    (found ? second : top) = Found{it.colour, 4, it.semi != 0};
                    ++found;
                }
                for (int n = 0; n < 4 && found < 2; ++n) {
                    const EngBLayer& l = f.layers[n];
                    if (!l.type || l.priority != prio || !(wb & (1u << n))) continue;
                    const u32 c = engb_sample_bg(l, x, y);
                    if (!c) continue;
                    (found ? second : top) = Found{c, n, false};
                    ++found;
                }
            }
            picture[y * kQvWidth + x] = found ? finish(f, wb, found, top, second)
                                              : master(f.backdrop, f.master_level, f.master_mode);
        }
}

namespace {

// One row of a background into `out` (0 transparent), with the BG palette
// converted once per frame.
void engb_bg_line(const EngBLayer& l, int y, const u32* palette, u32* out) {
    // Text backgrounds without extended palettes read the map entry once per tile; other types go
    // through engb_sample_bg, so the two paths must agree on layout and flips.
    if (l.type == 1 && !l.extpal) {
        const int py = (y + l.vofs) & (l.height * 8 - 1);
        const int wmask = l.width * 8 - 1;
        const u32 row_base =
            l.screen_base + 2u * static_cast<u32>((py / 256) * (l.width / 32) * 1024 + ((py / 8) % 32) * 32);
        for (int x = 0; x < kQvWidth;) {
            const int px = (x + l.hofs) & wmask;
            // The first and last tile of a row may be cut. With a scroll of 3, the first span is 5
            // pixels, then come 31 spans of 8, and the last is 3, for 256 in total.
            const int span = std::min(8 - (px & 7), kQvWidth - x);
            const u16 e = mem16(row_base + 2u * static_cast<u32>((px / 256) * 1024 + (px / 8) % 32));
            const int row = (e & 0x800) ? 7 - (py & 7) : (py & 7);
            const u32 tile = e & 0x3FF;
            for (int k = 0; k < span; ++k) {
                int col = (px & 7) + k;
                if (e & 0x400) col = 7 - col;
                u32 index;
                if (l.bpp8) {
                    index = mem8(l.char_base + tile * 64 + static_cast<u32>(row * 8 + col));
                } else {
                    const u8 byte = mem8(l.char_base + tile * 32 + static_cast<u32>(row * 4 + col / 2));
                    const u32 nibble = (col & 1) ? byte >> 4 : byte & 15u;
                    index = nibble ? (e >> 12) * 16u + nibble : 0;
                }
                out[x + k] = index ? palette[index] : 0;
            }
            x += span;
        }
        return;
    }
    for (int x = 0; x < kQvWidth; ++x) out[x] = engb_sample_bg(l, x, y);
}

}  // namespace

void engb_render_fast(u32* picture, u32 d, const u8* hide) {
    if (((d >> 16) & 3) == 0 || (d & 0x80)) {
        std::fill(picture, picture + kQvCells, 0xFFFFFFFFu);
        return;
    }
    Scratch& s = scratch();
    FrameRegs f;
    read_frame(f, s, d, hide);
    u32 palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = qv_color_to_host(mem16(kBgPaletteB + 2u * static_cast<u32>(i)));
    int list[4], count = 0;
    // Front to back, with the lower number first among equal priorities, as in the reference.
    // Disabled backgrounds drop out here, so their rows in `lines` may be stale but are not read.
    for (int prio = 0; prio < 4; ++prio)
        for (int n = 0; n < 4; ++n)
            if (f.layers[n].type && f.layers[n].priority == prio) list[count++] = n;
    static u32 lines[4][kQvWidth];
    u8 bits[kQvWidth];
    const bool effects = !f.blend.off;
    const bool any_master = f.master_level && (f.master_mode == 1 || f.master_mode == 2);
    for (int y = 0; y < kQvHeight; ++y) {
        window_bits_row(*f.windows, y, bits);
        for (int k = 0; k < count; ++k) engb_bg_line(f.layers[list[k]], y, palette, lines[list[k]]);
        u32* out = picture + y * kQvWidth;
        const SubSprItem* items = s.items + y * kQvWidth;
        for (int x = 0; x < kQvWidth; ++x) {
            const u8 wb = bits[x];
            const SubSprItem& it = items[x];
            const bool sprite = it.set && (wb & 0x10);
            Found top{f.backdrop, 5, false}, second{f.backdrop, 5, false};
            int found = 0;
            bool sprite_done = !sprite;
            // Must say yes wherever finish would look at `second`: for a semi-transparent top or
            // in blend mode 1, with effects allowed by the window. In other cases the search ends
            // at the first hit, and `second` keeps the backdrop unread.
            auto want_more = [&] {
                if (found == 0) return true;
                if (found >= 2) return false;
                return effects && (wb & 0x20) && (top.semi || f.blend.mode == 1);
            };
            for (int k = 0; k < count && want_more(); ++k) {
                const int n = list[k];
                // The sprite goes in ahead of the first background whose priority is equal or
                // further back. With backgrounds at 1 and 3 and a sprite at 2, the order is
                // background, sprite, background. The test stands before the window test, because
                // a background masked at this pixel still marks the sprite's place.
                if (!sprite_done && f.layers[n].priority >= it.priority) {
                    sprite_done = true;
                    (found ? second : top) = Found{it.colour, 4, it.semi != 0};
                    ++found;
                    if (!want_more()) break;
                }
                if (!(wb & (1u << n))) continue;
                const u32 c = lines[n][x];
                if (!c) continue;
                (found ? second : top) = Found{c, n, false};
                ++found;
            }
            // Reached when the sprite lies behind the backgrounds in the list or when the list is
            // empty.
            if (!sprite_done && want_more()) {
                (found ? second : top) = Found{it.colour, 4, it.semi != 0};
                ++found;
            }
            if (!found)
                out[x] = any_master ? master(f.backdrop, f.master_level, f.master_mode) : f.backdrop;
            else
                out[x] = finish(f, wb, found, top, second);
        }
    }
}

long engb_verify_mismatches() { return verify().differ; }

void engb_verify_exit_report() {
    const Verify& v = verify();
    long back = 0, drawn = 0;
    engb_cache_counts(&back, &drawn);
    std::fprintf(stderr,
                 "[twod] SUMMARY sub verify: %ld scan-outs compared, %ld differ (%ld px); unchanged-frame skip: %ld handed back, %ld drawn\n",
                 v.compared, v.differ, v.pixels, back, drawn);
}

namespace {
// `suppress` and `classifier` are read afresh at each scan-out, so a change applies from the next
// one. `hidden` grows each time flags are computed: one sprite hidden over 60 frames adds 60.
struct ScanoutState {
    u32 suppress = 0;
    SubObjClassifier classifier = nullptr;
    bool frame = true;
    long hidden = 0;  // slots the classifier hid
};
ScanoutState& scan() {
    static ScanoutState s;
    return s;
}
}  // namespace

// Replaces the earlier mask instead of adding to it; 0 brings the layers back.
void sub_layer_suppress_set(u32 bits) { scan().suppress = bits; }
void sub_obj_classifier_set(SubObjClassifier fn) { scan().classifier = fn; }
void sub_picture_frame_set(bool on) { scan().frame = on; }

// The computation of the hide flags whose entries VORNAX_MINIMAP_TRACE dumps:
// -1 when unset; a value that reads as 0 counts as 1.
long minimap_trace_frame() {
    const char* v = env_get("VORNAX_MINIMAP_TRACE");
    if (!v) return -1;
    // Text that is not a number reads as 0, and negative values also end up as 1.
    const long n = std::strtol(v, nullptr, 10);
    return n > 0 ? n : 1;
}

void sub_obj_hide_flags(u32 d, u8* hide) {
    static const long dump_at = minimap_trace_frame();
    static const bool oamage = switch_nonzero_on("VORNAX_OAMAGE_TRACE");
    static long computations = 0;
    std::memset(hide, 0, 128);
    if (!(d & 0x1000)) return;
    // Counts only computations with sprites enabled, starting at 1, so the unset value of -1 can
    // match none of them.
    const long now = ++computations;
    const bool dump = now == dump_at;
    const SubObjClassifier classify = scan().classifier;
    if (!classify && !dump && !oamage) return;
    const u8* oam = mem(kOamB);
    for (int slot = 127; slot >= 0; --slot) {
        const u16 a0 = oam16(oam, slot * 8), a1 = oam16(oam, slot * 8 + 2), a2 = oam16(oam, slot * 8 + 4);
        // The classifier is asked about each of the 128 slots, including those switched off in
        // OAM, so the hidden count can include sprites that would not have shown anyway.
        const u32 kind = classify ? classify(a2) : 0;
        if (kind & 2) {
            hide[slot] = 1;
            ++scan().hidden;
        }
        if (dump && (a0 | a1 | a2))
            std::fprintf(stderr, "[mmtrace] f%ld e%3d y%3u x%3u tile%4u pal%2u a0=%04x a1=%04x a2=%04x%s\n", now, slot,
                         a0 & 0xFFu, a1 & 0x1FFu, a2 & 0x3FFu, static_cast<unsigned>(a2 >> 12), a0, a1, a2,
                         (kind & 1) ? "  <- camera button" : "");
        if (oamage && a2 == 0x1010)
            std::fprintf(stderr, "[oamage] B f%u src=%08x slot%d y=%d\n", static_cast<unsigned>(now),
                         kOamB + static_cast<u32>(slot) * 8, slot, a0 & 0xFF);
    }
}

long sub_obj_hidden_count() { return scan().hidden; }

void ppu_scanout_sub(u32* sub_picture) {
    ppu_audit_sample("ppu_scanout_sub");
    static const bool old = switch_nonzero_on("VORNAX_TWOD_OLD");
    static const bool nocache = switch_nonzero_on("VORNAX_TWOD_NOCACHE");
    static const bool check = switch_nonzero_on("VORNAX_TWOD_VERIFY");
    if (!sub_picture || !memory_ready()) return;
    // Suppression works on this copy; the game's register keeps its value. The cache key includes
    // the copy, so changing the mask also forces a redraw.
    const u32 d = reg32(kRegB) & ~scan().suppress;
    u8 hide[128] = {};
    const bool on = ((d >> 16) & 3) != 0 && !(d & 0x80);
    if (on) sub_obj_hide_flags(d, hide);
    // The switch for the reference renderer wins over the cache switch. A blanked screen skips the
    // cache, leaving its slots as they are, and the fast renderer fills it white.
    if (old)
        engb_render_reference(sub_picture, d, hide);
    else if (on && !nocache)
        engb_render_cached(sub_picture, d, hide);
    else
        engb_render_fast(sub_picture, d, hide);
    Verify& v = verify();
    ++v.scanouts;
    if (!check) return;
    // The buffer is tried for once. If that fails, checking stays off quietly and no exit report
    // is registered.
    if (!v.tried) {
        v.tried = true;
        v.picture = new (std::nothrow) u32[kQvCells];
        if (v.picture) std::atexit(engb_verify_exit_report);
    }
    if (!v.picture) return;
    // Gets the same `d` and hide flags as the picture under test, so suppressed layers and hidden
    // sprites do not count as differences.
    engb_render_reference(v.picture, d, hide);
    ++v.compared;
    long differ = 0;
    int first = -1;
    for (int i = 0; i < kQvCells; ++i)
        if (v.picture[i] != sub_picture[i]) {
            if (first < 0) first = i;
            ++differ;
        }
    if (!differ) return;
    ++v.differ;
    v.pixels += differ;
    // Details are printed for the first 20 differing scan-outs; the totals go on counting for the
    // exit report.
    if (v.differ <= 20)
        std::fprintf(stderr,
                     "[twod] sub MISMATCH scan-out %ld: %ld px, first (%d,%d) new %08x ref %08x, DISPCNT_B %08x\n",
                     v.scanouts, differ, first % kQvWidth, first / kQvWidth, sub_picture[first], v.picture[first], d);
}

namespace {

// The sub screen at half its size into the picture from `dst`: each picture
// pixel the mean of its 2 x 2 source pixels, channel by channel (the sums
// fit 16 bits; four picture pixels at a time).
void half_size_blit(const u32* sub, u32* dst) {
    // Interleaving with zero widens the 8-bit channels to 16 bits, so four of them can be added:
    // at most 4 * 255 = 1020.
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < kQvHeight / 2; ++i, dst += PICTURE_STRIDE) {
        const u32* top = sub + 2 * i * kQvWidth;
        const u32* bottom = top + kQvWidth;
        for (int j = 0; j < kQvWidth / 2; j += 4) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * j));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * j + 4));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * j));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * j + 4));
            // Each the channels of a column pair's two source columns.
            const __m128i v0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
            const __m128i v1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
            const __m128i v2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
            const __m128i v3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
            // Taking the low halves of v0 and v1 gives columns 0 and 2, the high halves columns 1
            // and 3. Their sum is therefore two finished 2 x 2 blocks side by side.
            const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi64(v0, v1), _mm_unpackhi_epi64(v0, v1));
            const __m128i s23 = _mm_add_epi16(_mm_unpacklo_epi64(v2, v3), _mm_unpackhi_epi64(v2, v3));
            // The shift rounds down, as the general shrink does: 10, 11, 12 and 14 add up to 47
            // and give 11. After it no channel exceeds 255, so the saturating pack changes
            // nothing.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                             _mm_packus_epi16(_mm_srli_epi16(s01, 2), _mm_srli_epi16(s23, 2)));
        }
    }
}

}  // namespace

void sub_picture_blit(const u32* sub, u32* picture, int pw, int ph, int x, int y, int num, int den) {
    if (!sub || !picture) return;
    // The scale in lowest terms: the minimap's 128 / 256 is the half size and
    // takes its fast path (the same picture as the general shrink gives).
    const int g = std::gcd(std::max(1, num), std::max(1, den));
    const int n = std::max(1, num) / g, m = std::max(1, den) / g;
    num = n, den = m;
    // A scale of 128 / 256 becomes 1 / 2 and gives 128 x 96 pixels.
    const int w = n * kQvWidth / m, h = n * kQvHeight / m;
    // A picture that does not fit completely is left out, not clipped. Since w <= pw <=
    // PICTURE_STRIDE holds from here on, the static column tables below are large enough.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > pw || y + h > ph || pw > PICTURE_STRIDE) return;
    auto px = [&](int col, int row) -> u32& { return picture[static_cast<std::size_t>(row) * PICTURE_STRIDE + col]; };
    // The frame lies one pixel outside the picture, corners included. Sides that fall beyond the
    // edge are dropped, so a picture placed at (0, 0) gets just its right and bottom lines.
    if (scan().frame) {
        for (int row : {y - 1, y + h})
            if (row >= 0 && row < ph)
                for (int c = std::max(0, x - 1); c <= x + w && c < pw; ++c) px(c, row) = 0xFF000000u;
        for (int col : {x - 1, x + w})
            if (col >= 0 && col < pw)
                for (int r = std::max(0, y - 1); r <= y + h && r < ph; ++r) px(col, r) = 0xFF000000u;
    }
    if (num <= 1 && den <= 1) {
        for (int r = 0; r < kQvHeight; ++r)
            std::memcpy(&px(x, y + r), sub + r * kQvWidth, kQvWidth * sizeof(u32));
        return;
    }
    if (m < n) {
        static int cols[PICTURE_STRIDE];
        // Enlarging repeats the nearest source pixel. At 3 / 2 the picture columns 0, 1, 2 and 3
        // take source columns 0, 0, 1 and 2.
        for (int j = 0; j < w; ++j) cols[j] = j * m / n;
        // A row whose source row is the previous row's is a copy of it.
        for (int i = 0; i < h; ++i) {
            const int source_row = i * m / n;
            u32* dst = &px(x, y + i);
            if (i > 0 && source_row == (i - 1) * m / n) {
                std::memcpy(dst, &px(x, y + i - 1), static_cast<std::size_t>(w) * sizeof(u32));
                continue;
            }
            const u32* src = sub + source_row * kQvWidth;
            for (int j = 0; j < w; ++j) dst[j] = src[cols[j]] | 0xFF000000u;
        }
        return;
    }
    if (n == 1 && m == 2) {
        half_size_blit(sub, &px(x, y));
        return;
    }
    // The source columns of each picture column, worked out once.
    static int first_col[PICTURE_STRIDE], end_col[PICTURE_STRIDE];
    // Neighbouring spans meet without gap or overlap, so each source column they cover counts
    // once. At 2 / 3 the first three picture columns average source columns 0, 1 to 2, and 3.
    for (int j = 0; j < w; ++j) {
        first_col[j] = j * m / n;
        end_col[j] = std::min((j + 1) * m / n, kQvWidth);
    }
    for (int i = 0; i < h; ++i) {
        const int r0 = i * m / n, r1 = std::min((i + 1) * m / n, kQvHeight);
        u32* dst = &px(x, y + i);
        for (int j = 0; j < w; ++j) {
            const int c0 = first_col[j], c1 = end_col[j];
            if (r1 <= r0 || c1 <= c0) {
                dst[j] = 0xFF000000u;
                continue;
            }
            // Even the whole 256 x 192 source adds up to about 12.5 million per channel, well
            // inside 32 bits.
            u32 sa = 0, sr = 0, sg = 0, sb = 0;
            for (int r = r0; r < r1; ++r)
                for (int c = c0; c < c1; ++c) {
                    const u32 p = sub[r * kQvWidth + c];
                    sa += p >> 24;
                    sr += (p >> 16) & 0xFF;
                    sg += (p >> 8) & 0xFF;
                    sb += p & 0xFF;
                }
            const u32 cnt = static_cast<u32>((r1 - r0) * (c1 - c0));
            if ((cnt & (cnt - 1)) == 0) {  // the usual whole-number shrink: a shift
                const int shift = __builtin_ctz(cnt);
                dst[j] = (sa >> shift) << 24 | (sr >> shift) << 16 | (sg >> shift) << 8 | sb >> shift;
            } else {
                // A scale of 1 / 3 lands here with 9 source pixels per picture pixel. Both
                // branches round down, so the shift is purely a faster division.
                dst[j] = (sa / cnt) << 24 | (sr / cnt) << 16 | (sg / cnt) << 8 | sb / cnt;
            }
        }
    }
}
