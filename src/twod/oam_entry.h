// The single-entry sprite helpers the two ways of adding one entry share
// (oam_add.cpp, oam_add_rot_scale.cpp): the template read from a definition,
// the list of an engine, the screen-edge cull and the entry's write.
#pragma once

#include "src/twod/twod_game.h"

namespace oam_entry {

struct Template {
    u16 attr0, attr1, attr2;
    s32 width, height;
    s32 dx, dy;  // the offsets from the caller's position
    bool affine1() const { return ((attr0 >> 8) & 3) == 1; }
};

inline Template read_template(const void* definition) {
    const u16* e = static_cast<const u16*>(definition);
    Template t{e[0], e[1], e[2], 0, 0, 0, 0};
    t.width = static_cast<s32>(OAM::GetObjWidth(t.attr0 >> 14, t.attr1 >> 14));
    t.height = static_cast<s32>(OAM::GetObjHeight(t.attr0 >> 14, t.attr1 >> 14));
    t.dx = static_cast<s32>(static_cast<u32>(t.attr1) << 23) >> 23;
    t.dy = static_cast<s8>(t.attr0 & 0xFF);
    return t;
}

inline OamList& list_for(s32 engine) { return oam_list(engine != 0 && oam_single_list_flag() != 1 ? 1 : 0); }

inline bool culled(s32 x, s32 y, s32 w, s32 h) { return x + w < 0 || x > 256 || y + h < 0 || y > 192; }

// Writes the entry at the list's end; set < 0 keeps the template's flips.
inline u16* write_entry(OamList& l, const Template& t, s32 x, s32 y, s32 palette, s32 priority, s32 set) {
    const u32 pal = palette == -1 ? t.attr2 >> 12 : static_cast<u32>(palette) & 0xF;
    const u32 pri = priority == -1 ? (t.attr2 >> 10) & 3 : static_cast<u32>(priority) & 3;
    u32 a0 = (t.attr0 & 0xC000) | (static_cast<u32>(y) & 0xFF);
    // A bitmap object keeps only its mode and mosaic bits.
    a0 |= ((t.attr0 >> 10) & 3) == 3 ? (t.attr0 & 0x1C00) : (t.attr0 & 0x3C00);
    u32 a1 = (t.attr1 & 0xC000) | (static_cast<u32>(x) & 0x1FF);
    if (set >= 0) {
        a0 |= (t.affine1() ? 1u : 3u) << 8;
        a1 |= static_cast<u32>(set) << 9;
    } else {
        a0 |= t.attr0 & 0x300;
        a1 |= t.attr1 & 0x3000;
    }
    u16* out = l.entries[l.count];
    out[0] = static_cast<u16>(a0);
    out[1] = static_cast<u16>(a1);
    out[2] = static_cast<u16>(pal << 12 | pri << 10 | (t.attr2 & 0x3FF));
    ++l.count;
    return out;
}

}  // namespace oam_entry
