// Engine A's sprites: the geometry both engines share, the sprite pass into the
// cells, the OBJ window mask and the message-box sprite test.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/twod.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

// Draws the 128 OAM sprites into a grid of per-pixel cells and, in a separate pass, marks the
// pixels that window sprites cover. Both passes decode an entry's halfwords with obj_geometry and
// turn box positions into palette indices, where 0 means transparent. enga_obj_pass fetches one
// row of indices at a time and hands it to an opaque or a blending writer; a probe trace swaps
// these for a slower loop with the same rules. The cells must already hold the backgrounds, since
// priority and blending are judged against them. Slots run from 127 down to 0, so at equal
// priority the lower slot ends in front.
constexpr u32 kOamA = 0x07000000;
constexpr u32 kObjTilesA = 0x06400000;
constexpr u32 kObjPaletteA = 0x05000200;

// Indexed by shape (top two bits of a0), then size (top two bits of a1), giving width and height:
// shape 1 with size 3 is 64x32. There is no row for shape 3, so obj_geometry must reject it before
// the lookup.
constexpr int kObjSize[3][4][2] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};

// The offset is in bytes. The copy avoids an aligned or aliased u16 read, and the value is taken
// in host byte order.
u16 oam16(const u8* oam, int at) {
    u16 v;
    std::memcpy(&v, oam + at, 2);
    return v;
}

// The message-box templates, masked once when loaded. `read` records that the lookup was tried and
// `have` that it found data, so a failed lookup is not repeated.
struct Templates {
    bool read = false, have = false;
    u16 t[4][3] = {};
};

// The sprite pass's traces, read once.
struct SpriteTraces {
    bool probe = false;  // VORNAX_OBJBG_PROBE "x,y"
    int probe_x = 0, probe_y = 0;
    bool shift = switch_nonzero_on("VORNAX_OBJSHIFT_TRACE");
    bool affine = switch_present("VORNAX_STAR_AFF");
    bool oamage = switch_nonzero_on("VORNAX_OAMAGE_TRACE");
    SpriteTraces() {
        const char* v = env_get("VORNAX_OBJBG_PROBE");
        int x = 0, y = 0;
        char tail = 0;
        // The %c catches trailing text: "10,20" converts two items and passes, "10,20x" converts
        // three and is refused. The range test lets enga_obj_pass index the cells with the point
        // unchecked.
        if (v && std::sscanf(v, "%d,%d%c", &x, &y, &tail) == 2 && x >= 0 && x < kQvWidth && y >= 0 && y < kQvHeight) {
            probe = true;
            probe_x = x;
            probe_y = y;
        }
    }
};

// An unset cell may still carry a layer number, so `set` is tested first; layer 4 is the sprite
// layer.
const char* cell_name(const EngineACell& c) {
    static const char* const names[5] = {"BG0", "BG1", "BG2", "BG3", "OBJ"};
    return c.set && c.layer < 5 ? names[c.layer] : "nothing";
}

// One line per drawn sprite: where its rows fall against the screen.
void shift_line(u32 f, int slot, u16 a0, u16 a1, u16 a2, const ObjGeometry& g) {
    // Rows cut off at the top and bottom, each clamped to the box so that a sprite wholly off
    // screen counts no more rows than it has. With y = -6 and a height of 16, 6 rows are above and
    // 10 on screen. The printed shift is 0, or -256 when obj_geometry wrapped y.
    const int above = std::clamp(-g.y, 0, g.box_h);
    const int below = std::clamp(g.y + g.box_h - kQvHeight, 0, g.box_h);
    std::fprintf(stderr, "[objshift] f%u slot%d a0=%04x a1=%04x a2=%04x %dx%d at (%d,%d) shift %d rows above %d on %d below %d\n",
                 f, slot, a0, a1, a2, g.box_w, g.box_h, g.x, g.y, g.y - (a0 & 0xFF), above, g.box_h - above - below,
                 below);
}

// The cells of one sprite row of an opaque (not semi-transparent) sprite: a
// texel is written unless it is transparent or a cell of a lower priority
// number is in front (a sprite's unless VORNAX_OBJPRIO_A_OFF, a background's
// unless VORNAX_OBJBG_OFF). Written without branches on the cells, whose
// priorities vary from pixel to pixel.
static_assert(sizeof(EngineACell) == 8, "a cell is read and written as one 64-bit word");

void opaque_row_put(EngineACell* row, const int* indices, const u32* palette, int x_at_j0, int j0, int j1, u8 p,
                    u8 msgbox, bool prio_off, bool objbg_off) {
    // `row` is the start of the screen row, while `indices` is addressed by box column, so x_at_j0
    // must be the screen x of column j0.
    EngineACell* c = row + x_at_j0;
    for (int j = j0; j < j1; ++j, ++c) {
        const int index = indices[j];
        u64 old_bits;
        std::memcpy(&old_bits, c, sizeof old_bits);
        const EngineACell old = *c;
        // The comparison is strict: over a cell of priority 1, a sprite of priority 2 is dropped
        // but one of priority 1 is written. That is what lets a later, lower slot cover an equal
        // one.
        const bool in_front = old.set && old.priority < p && (old.layer == 4 ? !prio_off : !objbg_off);
        const EngineACell fresh{palette[index], 1, 4, p, msgbox};
        u64 new_bits;
        std::memcpy(&new_bits, &fresh, sizeof new_bits);
        // Index 0 puts the old cell back unchanged, so the colour fetched from palette entry 0 is
        // never stored.
        const u64 bits = (index == 0 || in_front) ? old_bits : new_bits;
        std::memcpy(c, &bits, sizeof bits);
    }
}

// Where a semi-transparent sprite finds the 3D colour under a cell that no
// layer covers: the first host pixel of the cell's block.
struct Under3d {
    const u32* row = nullptr;  // the block row's first host row, or null
    // Screen column x is read at row[left + x * bw].
    int left = 0, bw = 1;
};

// The cells of one sprite row of a semi-transparent sprite: written as an
// opaque one, the colour blended over the cell below (or the 3D colour) where
// the colour-effect window bit allows it. `effects` holds the row's window
// bits, or is null when no window is on.
void semi_row_put(EngineACell* row, const int* indices, const u32* palette, int x_at_j0, int j0, int j1, u8 p,
                  u8 msgbox, bool prio_off, bool objbg_off, const BlendParams& blend, const u8* effects,
                  const Under3d& under) {
    EngineACell* c = row + x_at_j0;
    for (int j = j0; j < j1; ++j, ++c) {
        const int index = indices[j];
        if (!index) continue;
        // The same front test as in opaque_row_put; the two must agree, or a sprite's order would
        // change with its mode.
        if (c->set && c->priority < p && (c->layer == 4 ? !prio_off : !objbg_off)) continue;
        u32 colour = palette[index];
        const int x = x_at_j0 + (j - j0);
        // `effects` is indexed by screen x, not by box column. Where bit 0x20 is clear the sprite
        // is still written, with its plain colour.
        if (!effects || (effects[x] & 0x20)) {
            if (c->set) {
                // `second` has one bit per layer, tested with the layer of the cell below. That
                // cell may itself hold a sprite from a higher slot, since those were written
                // earlier.
                if (blend.second & (1u << c->layer)) colour = blend_alpha(colour, c->colour, blend.eva, blend.evb);
            } else if ((blend.second & 1) && under.row) {
                // An empty cell has no layer to test, so bit 0 of `second` decides whether the 3D
                // colour is mixed in.
                colour = blend_alpha(colour, under.row[under.left + x * under.bw], blend.eva, blend.evb);
            }
        }
        c->colour = colour;
        c->set = 1;
        c->layer = 4;
        c->priority = p;
        c->msgbox = msgbox;
    }
}

}  // namespace

// Returns false for an entry that is not drawn: shape 3, or bit 0x200 without the affine bit. `g`
// is then only partly filled and must not be used.
bool obj_geometry(const u8* oam, u16 a0, u16 a1, ObjGeometry* g) {
    g->affine = a0 & 0x100;
    if (!g->affine && (a0 & 0x200)) return false;
    const int shape = a0 >> 14;
    if (shape == 3) return false;
    const int size = a1 >> 14;
    g->w = kObjSize[shape][size][0];
    g->h = kObjSize[shape][size][1];
    // Bit 0x200 means something else once the affine bit is set: it doubles the box while w and h
    // keep the texel size, so the box can reach 128x128.
    const bool dbl = g->affine && (a0 & 0x200);
    g->box_w = dbl ? 2 * g->w : g->w;
    g->box_h = dbl ? 2 * g->h : g->h;
    g->x = a1 & 0x1FF;
    // x is a 9-bit signed value: 504 becomes -8.
    if (g->x >= 256) g->x -= 512;
    g->y = a0 & 0xFF;
    // A y near 256 wraps to above the screen only if the box reaches past 256: with height 16, 250
    // becomes -6 but 200 stays. The 192 test matters for tall boxes: with height 128, y = 150
    // would otherwise wrap to -106.
    if (g->y >= 192 && g->y >= 256 - g->box_h) g->y -= 256;
    if (g->affine) {
        const int grp = (a1 >> 9) & 31;
        // The four parameters sit in the last halfword of four successive 8-byte entries, so one
        // group spans 32 bytes. They are signed, with 256 standing for 1.0.
        g->pa = static_cast<s16>(oam16(oam, 0x06 + 32 * grp));
        g->pb = static_cast<s16>(oam16(oam, 0x0E + 32 * grp));
        g->pc = static_cast<s16>(oam16(oam, 0x16 + 32 * grp));
        g->pd = static_cast<s16>(oam16(oam, 0x1E + 32 * grp));
    } else {
        // The identity matrix.
        g->pa = g->pd = 256;
        g->pb = g->pc = 0;
    }
    return true;
}

// Returns a byte offset from the start of the sprite tiles, to the tile holding texel (tx, ty).
// With bit 0x10 set the tiles follow each other at the sprite's own width; otherwise each tile row
// is 32 units further on. Example with bit 0x10, 16 colours, width 16, texel (9, 10), tile number
// 5 and boundary 1: offset 1 + 1 * 2 = 3, so 3 * 32 + 5 * 64 = 416.
u32 obj_tile_address(u32 dispcnt, u16 a0, u16 a2, const ObjGeometry& g, int tx, int ty) {
    const u32 c = (a0 & 0x2000) ? 1 : 0;
    u32 offset;
    if (dispcnt & 0x10)
        offset = (c + 1) * static_cast<u32>(tx / 8 + (ty / 8) * (g.w / 8));
    else
        offset = static_cast<u32>(tx / 8) * (c + 1) + static_cast<u32>(ty / 8) * 32;
    const u32 boundary = (dispcnt >> 20) & 3;
    return offset * 32 + (a2 & 0x3FFu) * (32u << boundary);
}

// Returns the index into the 256-entry sprite palette, or 0 for transparent. tx and ty must lie
// inside the sprite.
int obj_tile_index(const u8* tiles, u32 dispcnt, u16 a0, u16 a2, const ObjGeometry& g, int tx, int ty) {
    const u8* t = tiles + obj_tile_address(dispcnt, a0, a2, g, tx, ty);
    if (a0 & 0x2000) return t[(ty % 8) * 8 + tx % 8];
    const u8 byte = t[(ty % 8) * 4 + (tx % 8) / 2];
    const int nibble = (tx & 1) ? byte >> 4 : byte & 15;
    // Only a nonzero nibble gets its bank added; otherwise texel 0 of bank 2 would become 32 and
    // be drawn.
    return nibble ? ((a2 >> 12) * 16 + nibble) : 0;
}

// For sprites that are not affine: the a1 bits read here as flips are part of the group number in
// an affine one. It gives the indices obj_tile_index would, with everything constant along the row
// worked out once. Results go to out[j0] up to out[j1 - 1], and the rest of `out` is left alone.
void obj_row_indices(const u8* tiles, u32 dispcnt, u16 a0, u16 a1, u16 a2, const ObjGeometry& g, int i, int j0,
                     int j1, int* out) {
    const bool c256 = a0 & 0x2000;
    const u32 units = c256 ? 2 : 1;
    const int ty = (a1 & 0x2000) ? g.h - 1 - i : i;
    const u32 boundary = (dispcnt >> 20) & 3;
    const u32 row_tiles = (dispcnt & 0x10) ? units * static_cast<u32>((ty / 8) * (g.w / 8)) : static_cast<u32>(ty / 8) * 32;
    const u8* base = tiles + (a2 & 0x3FFu) * (32u << boundary) + row_tiles * 32 + static_cast<u32>(ty % 8) * (c256 ? 8 : 4);
    const u32 column_bytes = units * 32;
    const bool hflip = a1 & 0x1000;
    const int palette = (a2 >> 12) * 16;
    for (int j = j0; j < j1; ++j) {
        // Flipping mirrors over the whole sprite, not within each tile: at width 16, column 0
        // reads texel 15.
        const int tx = hflip ? g.w - 1 - j : j;
        const u8* t = base + static_cast<u32>(tx / 8) * column_bytes;
        if (c256) {
            out[j] = t[tx % 8];
        } else {
            const u8 byte = t[(tx % 8) / 2];
            const int nibble = (tx & 1) ? byte >> 4 : byte & 15;
            out[j] = nibble ? palette + nibble : 0;
        }
    }
}

// The texel coordinates step by pa and pc along the row, which gives the same
// texels as obj_texel for each column.
void affine_row_indices(const u8* tiles, u32 dispcnt, u16 a0, u16 a2, const ObjGeometry& g, int i, int j0, int j1,
                        int* out) {
    const bool c256 = a0 & 0x2000;
    const u32 units = c256 ? 2 : 1;
    const bool one_d = dispcnt & 0x10;
    const u32 tiles_across = static_cast<u32>(g.w / 8);
    const u32 name_base = (a2 & 0x3FFu) * (32u << ((dispcnt >> 20) & 3));
    const int palette = (a2 >> 12) * 16;
    // Offsets are measured from the centre of the box, while the texel result is measured from the
    // centre of the sprite, which is what makes a doubled box work. With w = 16, a box of 32, pa =
    // 128 and pb = 0, column 0 gives -16 * 128 = -2048, then -8 + 8 = texel 0.
    const int dy = i - g.box_h / 2;
    const int dx0 = j0 - g.box_w / 2;
    int u = dx0 * g.pa + dy * g.pb;
    int v = dy * g.pd + dx0 * g.pc;
    const int hw = g.w / 2, hh = g.h / 2;
    for (int j = j0; j < j1; ++j, u += g.pa, v += g.pc) {
        const int tx = (u >> 8) + hw, ty = (v >> 8) + hh;
        // Box columns that map outside the sprite must be transparent; without the test they would
        // read a neighbouring tile.
        if (tx < 0 || tx >= g.w || ty < 0 || ty >= g.h) {
            out[j] = 0;
            continue;
        }
        const u32 cx = static_cast<u32>(tx) >> 3, cy = static_cast<u32>(ty) >> 3;
        const u32 offset = one_d ? units * (cx + cy * tiles_across) : cx * units + cy * 32;
        const u8* t = tiles + offset * 32 + name_base;
        if (c256) {
            out[j] = t[(ty & 7) * 8 + (tx & 7)];
        } else {
            const u8 byte = t[(ty & 7) * 4 + (tx & 7) / 2];
            const int nibble = (tx & 1) ? byte >> 4 : byte & 15;
            out[j] = nibble ? palette + nibble : 0;
        }
    }
}

// Compares shape, size and a2 with its two priority bits masked out, so 0x1C05 and 0x1005 count as
// the same a2. Position and flips play no part. Without the data binding it returns false for the
// rest of the run.
bool enga_msgbox_sprite(u16 a0, u16 a1, u16 a2) {
    static Templates tp;
    if (!tp.read) {
        tp.read = true;
        const auto* raw = data_binding<const u16[4][4]>("twod.msgbox_sprites");
        tp.have = raw != nullptr;
        for (int i = 0; i < 4 && raw; ++i) {
            tp.t[i][0] = (*raw)[i][0] & 0xC000;
            tp.t[i][1] = (*raw)[i][1] & 0xC000;
            tp.t[i][2] = (*raw)[i][2] & 0xF3FF;
        }
    }
    if (!tp.have) return false;
    for (const auto& t : tp.t)
        if ((a0 & 0xC000) == t[0] && (a1 & 0xC000) == t[1] && (a2 & 0xF3FF) == t[2]) return true;
    return false;
}

void enga_obj_pass(EngineACell* cells, u32 dispcnt, const BlendParams& blend, const WindowState& windows,
                   const u32* picture) {
    static const bool prio_off = switch_nonzero_on("VORNAX_OBJPRIO_A_OFF");
    static const bool objbg_off = switch_nonzero_on("VORNAX_OBJBG_OFF");
    const u8* oam = mem(kOamA);
    const u8* tiles = mem(kObjTilesA);
    u32 palette[256];
    // Converted once per pass, so that the per-pixel code only looks colours up.
    for (int i = 0; i < 256; ++i) palette[i] = qv_color_to_host(mem16(kObjPaletteA + 2u * static_cast<u32>(i)));
    const int r = std::max(picture_height / kQvHeight, 1);
    // A wide picture keeps square blocks of r pixels and centres the screen, with `left` as the
    // margin; otherwise the blocks stretch to the picture's width.
    const int bw = picture_is_wide ? r : std::max(picture_width / kQvWidth, 1);
    const int left = picture_is_wide ? (picture_width - kQvWidth * r) / 2 : 0;
    const bool check_msgbox = dispcnt & 0x800;
    // The 3D colour under a semi-transparent sprite: from the edge-smoothing
    // pass's unsmoothed copy when it ran this frame.
    const u32* scratch = raster_unsmoothed_picture();
    const u32* under_3d = scratch ? scratch : picture;
    static const SpriteTraces traces;
    const u32 f = enga_composite_number();
    // When set, this turns off both row writers for the whole pass, not just for sprites touching
    // the probed cell.
    EngineACell* probed = traces.probe ? &cells[traces.probe_y * kQvWidth + traces.probe_x] : nullptr;
    if (probed)
        std::fprintf(stderr, "[objbg] f%u (%d,%d) BG loop left %s prio %u colour %06x  [objprio_off=%d objbg_off=%d]\n", f,
                     traces.probe_x, traces.probe_y, cell_name(*probed), probed->set ? probed->priority : 0u,
                     probed->set ? probed->colour & 0xFFFFFF : 0u, prio_off, objbg_off);
    minimap_capture_begin();
    for (int slot = 127; slot >= 0; --slot) {
        const u16 a0 = oam16(oam, slot * 8), a1 = oam16(oam, slot * 8 + 2), a2 = oam16(oam, slot * 8 + 4);
        if (traces.oamage && a2 == 0x1010)
            std::fprintf(stderr, "[oamage] T f%u src=%08x slot%d y=%d\n", f, kOamA + static_cast<u32>(slot) * 8, slot,
                         a0 & 0xFF);
        const int mode = (a0 >> 10) & 3;
        // Mode 2 sprites are handled by enga_objwin_mask and must not appear as pixels here.
        if (mode >= 2) continue;
        ObjGeometry g;
        if (!obj_geometry(oam, a0, a1, &g)) continue;
        if (traces.shift) shift_line(f, slot, a0, a1, a2, g);
        if (traces.affine && g.affine)
            std::fprintf(stderr, "[staraff] f%u slot%d group%d %dx%d double=%d at (%d,%d) tile%u pa=%d pb=%d pc=%d pd=%d\n",
                         f, slot, (a1 >> 9) & 31, g.w, g.h, (a0 & 0x200) ? 1 : 0, g.x, g.y, a2 & 0x3FFu, g.pa, g.pb,
                         g.pc, g.pd);
        const u8 p = static_cast<u8>((a2 >> 10) & 3);
        // With blending off, a mode 1 sprite goes through the opaque writer.
        const bool semi = mode == 1 && !blend.off;
        const u8 msgbox = check_msgbox && enga_msgbox_sprite(a0, a1, a2) ? 1 : 0;
        // Clips the box to the screen in box coordinates: y = -6 with height 16 gives rows 6 to
        // 15. A sprite fully off screen gives an empty range.
        const int i0 = std::max(0, -g.y), i1 = std::min(g.box_h, kQvHeight - g.y);
        const int j0 = std::max(0, -g.x), j1 = std::min(g.box_w, kQvWidth - g.x);
        // Arrow sprites go to the minimap capture instead of the cells, with no priority test.
        if (minimap_arrow_sprite(a2, g.y + g.box_h / 2)) {
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j) {
                    int tx, ty;
                    if (!obj_texel(g, a1, j, i, &tx, &ty)) continue;
                    const int index = obj_tile_index(tiles, dispcnt, a0, a2, g, tx, ty);
                    if (index) minimap_capture_pixel(g.x + j, g.y + i, palette[index]);
                }
            continue;
        }
        // Large enough for the widest box, a 64-texel sprite doubled.
        int indices[128];
        const bool opaque = !semi && !probed;
        for (int i = i0; i < i1; ++i) {
            const int y = g.y + i;
            EngineACell* row = cells + y * kQvWidth;
            if (g.affine)
                affine_row_indices(tiles, dispcnt, a0, a2, g, i, j0, j1, indices);
            else
                obj_row_indices(tiles, dispcnt, a0, a1, a2, g, i, j0, j1, indices);
            if (opaque) {
                opaque_row_put(row, indices, palette, g.x + j0, j0, j1, p, msgbox, prio_off, objbg_off);
                continue;
            }
            if (!probed) {
                u8 effects[kQvWidth];
                if (windows.active)
                    for (int x = g.x + j0; x < g.x + j1; ++x) effects[x] = window_bits(windows, x, y);
                Under3d under;
                // Screen row y starts at host row y * r: with r = 4, row 10 starts at host row 40.
                if (under_3d) under = {under_3d + static_cast<std::size_t>(y * r) * PICTURE_STRIDE, left, bw};
                semi_row_put(row, indices, palette, g.x + j0, j0, j1, p, msgbox, prio_off, objbg_off, blend,
                             windows.active ? effects : nullptr, under);
                continue;
            }
            // The probe's loop repeats the tests and blending of the two row writers one pixel at
            // a time, so a change to either must be made here too.
            for (int j = j0; j < j1; ++j) {
                const int index = indices[j];
                if (!index) continue;
                const int x = g.x + j;
                EngineACell& c = row[x];
                const bool probe_here = &c == probed;
                if (!prio_off && c.set && c.layer == 4 && c.priority < p) {
                    if (probe_here)
                        std::fprintf(stderr, "[objbg] f%u (%d,%d) slot%d prio %u: skipped, an earlier sprite of prio %u is in front\n",
                                     f, x, y, slot, p, c.priority);
                    continue;
                }
                if (!(objbg_off || !c.set || c.layer == 4 || c.priority >= p)) {
                    if (probe_here)
                        std::fprintf(stderr, "[objbg] f%u (%d,%d) slot%d prio %u: skipped, %s of prio %u is in front\n", f, x,
                                     y, slot, p, cell_name(c), c.priority);
                    continue;
                }
                if (probe_here)
                    std::fprintf(stderr, "[objbg] f%u (%d,%d) slot%d prio %u: written over %s, colour %06x\n", f, x, y, slot,
                                 p, cell_name(c), palette[index] & 0xFFFFFF);
                u32 colour = palette[index];
                if (semi && (!windows.active || (window_bits(windows, x, y) & 0x20))) {
                    if (c.set) {
                        if (blend.second & (1u << c.layer)) colour = blend_alpha(colour, c.colour, blend.eva, blend.evb);
                    } else if ((blend.second & 1) && under_3d) {
                        const u32 under = under_3d[static_cast<std::size_t>(y * r) * PICTURE_STRIDE + left + x * bw];
                        colour = blend_alpha(colour, under, blend.eva, blend.evb);
                    }
                }
                c.colour = colour;
                c.set = 1;
                c.layer = 4;
                c.priority = p;
                c.msgbox = msgbox;
            }
        }
    }
    if (probed)
        std::fprintf(stderr, "[objbg] f%u (%d,%d) final %s prio %u colour %06x\n", f, traces.probe_x, traces.probe_y,
                     cell_name(*probed), probed->set ? probed->priority : 0u, probed->set ? probed->colour & 0xFFFFFF : 0u);
}

// Returns a static buffer that the next call clears and refills, so the result must be used before
// then. It holds 1 where a window sprite has a visible texel, and all zeros unless both dispcnt
// bits of 0x9000 are set.
const u8* enga_objwin_mask(u32 dispcnt) {
    static u8 mask[kQvCells];
    static const bool objwin_off = switch_nonzero_on("VORNAX_OBJWIN_OFF");
    std::memset(mask, 0, sizeof mask);
    if ((dispcnt & 0x9000) != 0x9000 || objwin_off) return mask;
    const u8* oam = mem(kOamA);
    const u8* tiles = mem(kObjTilesA);
    for (int slot = 127; slot >= 0; --slot) {
        const u16 a0 = oam16(oam, slot * 8), a1 = oam16(oam, slot * 8 + 2), a2 = oam16(oam, slot * 8 + 4);
        if (((a0 >> 10) & 3) != 2) continue;
        ObjGeometry g;
        if (!obj_geometry(oam, a0, a1, &g)) continue;
        for (int i = std::max(0, -g.y); i < std::min(g.box_h, kQvHeight - g.y); ++i)
            for (int j = std::max(0, -g.x); j < std::min(g.box_w, kQvWidth - g.x); ++j) {
                // Priority is not looked at, and slot order makes no difference, since overlapping
                // sprites just set the same cell again.
                int tx, ty;
                if (obj_texel(g, a1, j, i, &tx, &ty) && obj_tile_index(tiles, dispcnt, a0, a2, g, tx, ty))
                    mask[(g.y + i) * kQvWidth + g.x + j] = 1;
            }
    }
    return mask;
}
