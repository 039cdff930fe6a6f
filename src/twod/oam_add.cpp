// Single sprite entries added to the attribute lists: placed from the
// template's offsets, culled at the screen's edges, and made affine (with a
// shared parameter set) when asked or when scaled or rotated.
#include <algorithm>

#include "src/framework/fx_math.h"
#include "src/twod/twod_game.h"

namespace {

struct Template {
    u16 attr0, attr1, attr2;
    s32 width, height;
    s32 dx, dy;  // the offsets from the caller's position
    bool affine1() const { return ((attr0 >> 8) & 3) == 1; }
};

Template read_template(const void* definition) {
    const u16* e = static_cast<const u16*>(definition);
    Template t{e[0], e[1], e[2], 0, 0, 0, 0};
    t.width = static_cast<s32>(OAM::GetObjWidth(t.attr0 >> 14, t.attr1 >> 14));
    t.height = static_cast<s32>(OAM::GetObjHeight(t.attr0 >> 14, t.attr1 >> 14));
    t.dx = static_cast<s32>(static_cast<u32>(t.attr1) << 23) >> 23;
    t.dy = static_cast<s8>(t.attr0 & 0xFF);
    return t;
}

OamList& list_for(s32 engine) { return oam_list(engine != 0 && oam_single_list_flag() != 1 ? 1 : 0); }

bool culled(s32 x, s32 y, s32 w, s32 h) { return x + w < 0 || x > 256 || y + h < 0 || y > 192; }

// Writes the entry at the list's end; set < 0 keeps the template's flips.
u16* write_entry(OamList& l, const Template& t, s32 x, s32 y, s32 palette, s32 priority, s32 set) {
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

}  // namespace

namespace OAM {

s32 AddObj(s32 engine, const void* definition, s32 x, s32 y, s32 palette, s32 priority, const s16* affine) {
    OamList& l = list_for(engine);
    if (l.count >= 128) return static_cast<s32>(l.count);
    const Template t = read_template(definition);
    s32 w = t.width, h = t.height;
    y += t.dy;
    x += t.dx;
    if (affine && !t.affine1()) {
        y -= h / 2;
        h *= 2;
        x -= w / 2;
        w *= 2;
    }
    if (culled(x, y, w, h)) return static_cast<s32>(l.count);
    s32 set = -1;
    if (affine) {
        set = FindAffineSet(l.entries, &l.affineCount, affine);
        if (set < 0) return -1;
    }
    write_entry(l, t, x, y, palette, priority, set);
    return static_cast<s32>(l.count);
}

u16* AddObjRotScale(s32 engine, const void* definition, s32 x, s32 y, s32 palette, s32 priority, s32 scale,
                    s32 rotation) {
    OamList& l = list_for(engine);
    if (l.count >= 128) return nullptr;
    const Template t = read_template(definition);
    const u16 angle = static_cast<u16>(rotation);
    const fx32 sn = angle ? sin_of(angle) : 0, cs = angle ? cos_of(angle) : 4096;
    s32 w = t.width, h = t.height;
    s32 dx = t.dx, dy = t.dy;
    if (angle) {
        const s32 u = h / 2, v = w / 2;
        const s32 ny = static_cast<s32>((s64{dy + u} * cs + s64{dx + v} * sn) >> 12) - u;
        const s32 nx = static_cast<s32>((s64{dx + v} * cs - s64{dy + u} * sn) >> 12) - v;
        dy = ny;
        dx = nx;
    }
    const bool affine = scale != 4096 || angle != 0;
    if (affine && !t.affine1()) {
        dx -= w / 2;
        dy -= h / 2;
        w *= 2;
        h *= 2;
    }
    x += dx;
    y += dy;
    const s32 cw = angle ? std::max(w, h) : w, ch = angle ? std::max(w, h) : h;
    if (culled(x, y, cw, ch)) return nullptr;
    s32 set = -1;
    if (affine) {
        s32 pa = static_cast<s32>((s64{scale} * cs + 2048) >> 12);
        s32 pb = static_cast<s32>((s64{scale} * sn + 2048) >> 12);
        s32 pc = -pb, pd = pa;
        if (t.attr1 & 0x1000) {
            pa = -pa;
            pb = -pb;
        }
        if (t.attr1 & 0x2000) {
            pc = -pc;
            pd = -pd;
        }
        const s16 m[4] = {static_cast<s16>(pa), static_cast<s16>(pb), static_cast<s16>(pc), static_cast<s16>(pd)};
        set = FindAffineSet(l.entries, &l.affineCount, m);
        if (set < 0) return nullptr;
    }
    return write_entry(l, t, x, y, palette, priority, set);
}

}  // namespace OAM
