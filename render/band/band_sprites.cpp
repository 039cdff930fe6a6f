// The band sprite renderer and the continuity layer.
#include "render/band/band_sprites.h"

#include <cstdio>

#include "platform/env.h"
#include "render/band/band_services.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_memory.h"

namespace {

using twod::mem16;
using twod::mem8;
using twod::reg32;

// The environment is read once, at the first call, so a later change has no effect. An unset or
// empty value, or one that starts with 0, leaves the trace off.
bool peek_trace() {
    static const int on = [] {
        const char* v = env_get("VORNAX_GAP_PEEK_TRACE");
        return v && *v && *v != '0' ? 1 : 0;
    }();
    return on != 0;
}

// Pixel sizes indexed by shape, size and then width or height: square, wide, tall. There is no row
// for shape 3, so gappeek_decode_attrs must refuse it before it indexes.
const int kSize[3][4][2] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};

// The attributes of the OAM entry last matched to one continuity slot, with a copy of its engine's
// description, row offset included. Nothing may be redrawn from it until valid is set.
struct ContinuitySlot {
    bool valid = false;
    u16 a0 = 0, a1 = 0, a2 = 0;
    BandEngine engine{};
};

// Null while the scene has no continuity; gap_continuity_layer then does nothing. It changes only
// in gap_continuity_select, together with the slots.
ContinuitySource g_source = nullptr;
ContinuitySlot g_slots[8];
unsigned g_peek_pass = 0;

// Joins two halfword reads, low half first. The signed result matters because the callers shift it
// right by 12 and positions may be negative.
s32 word(u32 address) {
    return static_cast<s32>(static_cast<u32>(mem16(address)) | static_cast<u32>(mem16(address + 2)) << 16);
}

// Turns the live records of the scene into 16 x 16 boxes in band coordinates, skipping a record
// whose byte at 0x36 is zero. The slot is the index modulo 8, so records 3 and 11 share one cache
// slot.
int pachinko_balls(ContinuityBox* out, int max, int rows) {
    const u32 scene = mg_current_scene();
    if (!scene) return 0;
    int n = 0;
    for (int i = 0; i < 48 && n < max; ++i) {
        const u32 rec = scene + 0x4ED8u + static_cast<u32>(i) * 56u;
        if (!mem8(rec + 0x36)) continue;
        const s32 x = word(rec), y = word(rec + 4);
        // The position has 12 fraction bits and marks the box's centre, hence the 8 taken off.
        // Adding rows turns a lower-screen y into a band row: with 60 rows, y = -0x5000 is -5, and
        // the box's top is 60 - 5 - 8 = 47.
        out[n++] = ContinuityBox{i & 7, (x >> 12) - 8, rows + (y >> 12) - 8, 16, 16};
    }
    return n;
}

// Works like pachinko_balls on 28-byte records, but the slot comes from the record's own byte at
// 0x18, cut to 0..7, and the box is 24 x 32 around the position.
int coin_stacks(ContinuityBox* out, int max, int rows) {
    const u32 scene = mg_current_scene();
    if (!scene) return 0;
    int n = 0;
    for (int i = 0; i < 40 && n < max; ++i) {
        const u32 rec = scene + 0x4660u + static_cast<u32>(i) * 28u;
        if (!mem8(rec + 0x16)) continue;
        const s32 x = word(rec), y = word(rec + 4);
        out[n++] = ContinuityBox{mem8(rec + 0x18) & 7, (x >> 12) - 12, rows + (y >> 12) - 16, 24, 32};
    }
    return n;
}

}  // namespace

// Engine A is given no extended palette address, so gappeek_sprite_setup leaves its 256-colour
// sprites on the standard OBJ palette whatever DISPCNT says. Callers set row_offset on the copy
// they get.
BandEngine band_engine_a() { return BandEngine{0x04000000u, 0x07000000u, 0x06400000u, 0x05000200u, 0, 0, 0, "A"}; }
BandEngine band_engine_b() {
    return BandEngine{0x04001000u, 0x07000400u, 0x06600000u, 0x05000600u, 0x068A0000u, 0, 1, "B"};
}

bool gappeek_decode_attrs(u16 a0, u16 a1, u16 a2, BandSprite* out) {
    if (a0 == 0x00C0 && a1 == 0 && a2 == 0) return false;  // the parked entry
    const bool affine = (a0 & 0x100) != 0;
    // Bit 9 has two meanings: without the affine bit it hides the entry, with it the box is
    // doubled.
    if (!affine && (a0 & 0x200)) return false;  // hidden
    const int mode = (a0 >> 10) & 3;
    if (mode == 2 || mode == 3) return false;
    const int shape = (a0 >> 14) & 3;
    if (shape == 3) return false;
    const int size = (a1 >> 14) & 3;
    BandSprite s{};
    s.width = kSize[shape][size][0];
    s.height = kSize[shape][size][1];
    s.affine = affine;
    s.double_size = affine && (a0 & 0x200);
    s.box_width = s.double_size ? s.width * 2 : s.width;
    s.box_height = s.double_size ? s.height * 2 : s.height;
    s.x = a1 & 0x1FF;
    // x is a signed 9-bit value: 504 becomes -8, a sprite partly off the left edge.
    if (s.x >= 256) s.x -= 512;
    s.y = a0 & 0xFF;
    // y has only 8 bits, so a value past the screen is taken as negative only if the box would
    // wrap round to the top. With a height of 32, y = 250 becomes -6, while y = 200 stays and
    // lands in band row 8 once the upper engine's offset of -192 is added.
    if (s.y >= 192 && s.y >= 256 - s.box_height) s.y -= 256;
    *out = s;
    return true;
}

// Works out once per sprite what gappeek_sprite_texel needs for each texel, from the attributes
// and the engine's present registers. It fails when the engine's OBJ layer is switched off
// (DISPCNT bit 12).
bool gappeek_sprite_setup(const BandEngine& engine, u16 a0, u16 a1, u16 a2, const BandSprite& s, BandSpriteSetup* out) {
    const u32 dispcnt = reg32(engine.dispcnt_address);
    if (!(dispcnt & 0x1000)) return false;
    BandSpriteSetup u{};
    const u32 tile = a2 & 0x3FFu;
    u.palette = (a2 >> 12) & 15;
    u.priority = (a2 >> 10) & 3;
    u.colours256 = (a0 & 0x2000) != 0;
    // DISPCNT bits 20 and 21 set the tile number's step, from 32 to 256 bytes. With a field of 2
    // the step is 128, so tile 5 starts 640 bytes in.
    u.tile_base = engine.obj_vram_address + tile * (32u << ((dispcnt >> 20) & 3));
    u.one_d = (dispcnt & 0x10) != 0;
    u.ext_palette = (dispcnt & 0x80000000u) && engine.ext_palette_address ? engine.ext_palette_address : 0;
    u.obj_palette = engine.obj_palette_address;
    // For an affine sprite these two bits belong to the matrix index read below, so they must not
    // be taken as flips.
    u.hflip = !s.affine && (a1 & 0x1000);
    u.vflip = !s.affine && (a1 & 0x2000);
    if (s.affine) {
        // The matrices are interleaved with the sprites: each value is the fourth halfword of one
        // of four successive entries. Matrix 3 starts at byte 96 and has its values at 102, 110,
        // 118 and 126.
        const u32 e = (a1 >> 9) & 31u;
        u.pa = static_cast<s16>(mem16(engine.oam_address + 32 * e + 6));
        u.pb = static_cast<s16>(mem16(engine.oam_address + 32 * e + 14));
        u.pc = static_cast<s16>(mem16(engine.oam_address + 32 * e + 22));
        u.pd = static_cast<s16>(mem16(engine.oam_address + 32 * e + 30));
    }
    *out = u;
    return true;
}

// Goes from box position to texture position, then to the tile byte, then to the palette. Palette
// index 0 is transparent and gives 0 before any colour is read.
u32 gappeek_sprite_texel(const BandSpriteSetup& u, const BandSprite& s, int i, int j) {
    int tx, ty;
    if (s.affine) {
        // The matrix works from the box's centre and its values have 8 fraction bits: pa = 0x200
        // moves 20 texels for a dx of 10, which shows the sprite at half width. The sprite's own
        // half size is added afterwards, so a doubled box keeps it centred.
        const int dx = i - s.box_width / 2, dy = j - s.box_height / 2;
        tx = ((dx * u.pa + dy * u.pb) >> 8) + s.width / 2;
        ty = ((dx * u.pc + dy * u.pd) >> 8) + s.height / 2;
        // The matrix can point outside the sprite, where the tile address would belong to other
        // graphics.
        if (tx < 0 || tx >= s.width || ty < 0 || ty >= s.height) return 0;
    } else {
        tx = u.hflip ? s.width - 1 - i : i;
        ty = u.vflip ? s.height - 1 - j : j;
    }
    u32 index;
    // In one-dimensional mapping the sprite's tiles follow each other; otherwise each tile row
    // lies 32 units further on. For texel (20, 9) of a 32-wide, 16-colour sprite the index is 2 +
    // 1 * 4 = 6 or 2 + 32 = 34. A 256-colour tile takes two units, but the 32-unit row step is not
    // doubled.
    if (u.one_d) {
        index = static_cast<u32>((tx >> 3) + (ty >> 3) * (s.width / 8));
        if (u.colours256) index *= 2;
    } else {
        index = static_cast<u32>(tx >> 3);
        if (u.colours256) index *= 2;
        index += static_cast<u32>(ty >> 3) * 32u;
    }
    const u32 data = u.tile_base + index * 32u;
    u16 colour;
    if (u.colours256) {
        const u32 byte = mem8(data + static_cast<u32>((ty & 7) * 8 + (tx & 7)));
        if (!byte) return 0;
        // An extended palette holds 256 two-byte colours for each palette number: palette 3, index
        // 5 is at byte 2 * 773 = 1546. The standard 256-colour palette ignores the palette number.
        colour = u.ext_palette ? mem16(u.ext_palette + 2u * (static_cast<u32>(u.palette) * 256u + byte))
                               : mem16(u.obj_palette + 2u * byte);
    } else {
        const u32 byte = mem8(data + static_cast<u32>((ty & 7) * 4 + ((tx >> 1) & 3)));
        // Two texels share a byte, the left one in the low four bits.
        const u32 nibble = (tx & 1) ? byte >> 4 : byte & 15u;
        if (!nibble) return 0;
        colour = mem16(u.obj_palette + 2u * (static_cast<u32>(u.palette) * 16u + nibble));
    }
    return qv_color_to_host(colour);
}

int gappeek_draw_sprite(BandCell* buffer, int rows, const BandEngine& engine, u16 a0, u16 a1, u16 a2,
                        const BandSprite& s, int top, int left, bool only_empty, int first, int end) {
    BandSpriteSetup u;
    if (!gappeek_sprite_setup(engine, a0, a1, a2, s, &u)) return 0;
    int drawn = 0;
    for (int j = 0; j < s.box_height; ++j) {
        const int row = top + j;
        if (row < 0 || row >= rows || row < first || row >= end) continue;
        for (int i = 0; i < s.box_width; ++i) {
            const int col = left + i;
            if (col < 0 || col > 255) continue;
            const u32 c = gappeek_sprite_texel(u, s, i, j);
            if (!c) continue;
            BandCell& cell = buffer[row * 256 + col];
            if (only_empty && cell.filled) continue;
            // Counted before the priority test, so the result includes opaque pixels that lose to
            // a sprite already there.
            ++drawn;
            // On equal priority the later draw wins. This is why gappeek_draw_engine goes from
            // entry 127 down to 0: the lower OAM index ends up in front.
            if (!cell.filled || u.priority <= cell.priority) {
                cell.colour = c;
                cell.priority = static_cast<u8>(u.priority);
                cell.filled = 1;
                cell.engine = static_cast<u8>(engine.engine_index);
            }
        }
    }
    return drawn;
}

void gappeek_draw_engine(BandCell* buffer, int rows, const BandEngine& engine, const char* name, int first, int end) {
    if (!twod::memory_ready()) return;
    if (!(reg32(engine.dispcnt_address) & 0x1000)) return;
    for (int i = 127; i >= 0; --i) {
        const u32 at = engine.oam_address + 8u * static_cast<u32>(i);
        const u16 a0 = mem16(at), a1 = mem16(at + 2), a2 = mem16(at + 4);
        BandSprite s;
        if (!gappeek_decode_attrs(a0, a1, a2, &s)) continue;
        const int top = s.y + engine.row_offset;
        const int drawn = gappeek_draw_sprite(buffer, rows, engine, a0, a1, a2, s, top, s.x, false, first, end);
        if (peek_trace()) {
            int reach = 0;
            for (int j = 0; j < s.box_height; ++j)
                if (top + j >= 0 && top + j < rows) ++reach;
            if (reach > 0)
                std::fprintf(stderr,
                             "[%s] %s oam%3d a0=%04x a1=%04x a2=%04x %dx%d%s at (%d,%d): box reaches %d row(s), %d pixel(s) drawn%s\n",
                             "gappeek", name, i, a0, a1, a2, s.width, s.height,
                             s.double_size ? " dbl" : s.affine ? " aff" : "", s.x, s.y, reach, drawn, "");
        }
    }
}

void gap_continuity_select(int scene_id) {
    g_source = nullptr;
    const char* name = nullptr;
    if (scene_id == 368) {
        g_source = pachinko_balls;
        name = "dScMgPachinko_c, the 48 slingshot balls at +0x4ed8";
    } else if (scene_id == 378) {
        g_source = coin_stacks;
        name = "dScMgCoin_c, the 40 coin stacks at +0x4660";
    }
    if (name) std::fprintf(stderr, "[gapcont] scene %d: band continuity on for %s\n", scene_id, name);
    // The slots are emptied on each call, even for the same scene, so an object must be seen in
    // OAM again before it can be redrawn.
    for (ContinuitySlot& s : g_slots) s = ContinuitySlot{};
}

void gap_peek_pass_count_set(unsigned count) { g_peek_pass = count; }

// For each box of the source it looks for an OAM entry at the same place and size. A match
// refreshes the slot; without one the sprite is redrawn from the slot at the box's position. The
// engines must carry the row offsets used for rendering, or no position will match.
void gap_continuity_layer(BandCell* buffer, int rows, const BandEngine& a, const BandEngine& b) {
    if (!g_source || !twod::memory_ready()) return;
    ContinuityBox boxes[8];
    int n = g_source(boxes, 8, rows);
    if (n > 8) n = 8;
    const bool trace = peek_trace();
    for (int k = 0; k < n; ++k) {
        const ContinuityBox& box = boxes[k];
        if (box.slot < 0 || box.slot >= 8) continue;
        ContinuitySlot& slot = g_slots[box.slot];
        // Every trace line begins with the pass, the slot and the box.
#define GAPCONT_BOX g_peek_pass, box.slot, box.width, box.height, box.x, box.y
        // A box wholly outside the band neither refreshes its slot nor is drawn. With 60 rows, a
        // box at y = 59 still counts and one at y = 60 does not.
        if (box.y + box.height < 1 || box.y >= rows) {
            if (trace) std::fprintf(stderr, "[gapcont] f%u slot %d %dx%d at (%d,%d): outside the band\n", GAPCONT_BOX);
            continue;
        }
        bool found = false;
        for (const BandEngine* e : {&a, &b}) {
            for (int i = 127; i >= 0 && !found; --i) {
                const u32 at = e->oam_address + 8u * static_cast<u32>(i);
                const u16 a0 = mem16(at), a1 = mem16(at + 2), a2 = mem16(at + 4);
                BandSprite s;
                if (!gappeek_decode_attrs(a0, a1, a2, &s)) continue;
                if (s.x == box.x && s.y + e->row_offset == box.y && s.box_width == box.width &&
                    s.box_height == box.height) {
                    slot.valid = true;
                    slot.a0 = a0;
                    slot.a1 = a1;
                    slot.a2 = a2;
                    slot.engine = *e;
                    found = true;
                    if (trace)
                        std::fprintf(stderr,
                                     "[gapcont] f%u slot %d %dx%d at (%d,%d): engine %s submitted it, attributes cached a0=%04x a1=%04x a2=%04x\n",
                                     GAPCONT_BOX, e->name, a0, a1, a2);
                }
            }
            if (found) break;
        }
        if (found) continue;
        if (!slot.valid) {
            if (trace)
                std::fprintf(stderr, "[gapcont] f%u slot %d %dx%d at (%d,%d): no engine has it and nothing is cached, drawing nothing\n",
                             GAPCONT_BOX);
            continue;
        }
        BandSprite s;
        if (!gappeek_decode_attrs(slot.a0, slot.a1, slot.a2, &s)) continue;
        // Only the attributes are cached: tiles, palette and matrix are read as they are now. The
        // box's position replaces the cached one, pixels already filled are kept, and the open row
        // range lets the sprite into rows that gap_engine_rows withholds from its engine.
        const int drawn = gappeek_draw_sprite(buffer, rows, slot.engine, slot.a0, slot.a1, slot.a2, s, box.y, box.x,
                                              true, 0, 0x1000000);
        if (trace)
            std::fprintf(stderr,
                         "[gapcont] f%u slot %d %dx%d at (%d,%d): DEAD ZONE, re-rendered engine %s a0=%04x a1=%04x a2=%04x, %d pixel(s) synthesized\n",
                         GAPCONT_BOX, slot.engine.name, slot.a0, slot.a1, slot.a2, drawn);
#undef GAPCONT_BOX
    }
}
