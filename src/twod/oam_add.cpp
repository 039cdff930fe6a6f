// Single sprite entries added to the attribute lists: placed from the
// template's offsets, culled at the screen's edges, and made affine (with a
// shared parameter set) when asked. The scaled and rotated entry is in a file
// of its own (oam_add_rot_scale.cpp), so that a test's double of AddObj leaves
// it in place.
#include "src/twod/oam_entry.h"
#include "src/twod/twod_game.h"

using namespace oam_entry;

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

}  // namespace OAM
