// One sprite entry with one scale for both axes and a rotation about the
// object's centre (affine, with a shared parameter set).
#include <algorithm>

#include "src/framework/fx_math.h"
#include "src/twod/oam_entry.h"
#include "src/twod/twod_game.h"

using namespace oam_entry;

namespace OAM {

// Adds one entry whose centre, found from the template's offsets, turns about x, y; the scale goes
// into the matrix only and leaves that offset as it is. Position, box and cull are settled first,
// then a parameter set is sought and the entry written. Null comes back when the list is full, the
// box is off screen or no set is free.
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
        // The centre is turned, then half the size taken off: 16x16 at offset 0, 0 with sn 4096
        // and cs 0 gives dx -16, dy 0.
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
        // In an affine entry the flip bits belong to the set number, so flips go into the matrix.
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
