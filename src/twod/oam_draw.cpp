// Sprites added to the attribute lists from their definitions, with scaling and
// rotation through shared affine parameter sets.
#include <algorithm>

#include "hosting/message/message_services.h"
#include "src/framework/fx_math.h"
#include "src/twod/twod_game.h"

namespace {
// Turns a definition, a run of two-word parts, into attribute entries at the end of one list. Each
// part is placed and culled, and a transformed one then takes a parameter set, shared through
// FindAffineSet with earlier entries of equal matrix. Entries and sets live in the same 128 rows:
// a part fills halfwords 0 to 2, a set the fourth halfword of four rows, so the two counts advance
// separately.
s32 round12(s64 v) { return static_cast<s32>((v + 2048) >> 12); }
}  // namespace

namespace OAM {

// Values lose their low four bits, 4096 becoming 256, before the comparison, so matrices differing
// only there share a set. Returns the set's number, 0 to 31, or -1 when all 32 are taken and none
// matches.
s32 FindAffineSet(u16 (*area)[4], u32* count, const s16 matrix[4]) {
    const u32 sets = *count / 4;
    u16 wanted[4];
    for (int k = 0; k < 4; ++k) wanted[k] = static_cast<u16>(matrix[k] >> 4);
    for (u32 i = 0; i < sets; ++i) {
        bool same = true;
        for (int k = 0; k < 4; ++k) same = same && area[i * 4 + k][3] == wanted[k];
        if (same) return static_cast<s32>(i);
    }
    if (sets >= 32) return -1;
    for (int k = 0; k < 4; ++k) area[sets * 4 + k][3] = wanted[k];
    *count += 4;
    return static_cast<s32>(sets);
}

void DrawSprite(s32 list, const void* definition, s32 x, s32 y, s32 palette, s32 priority, s32 scale_x, s32 scale_y,
                s32 angle_word, s32 obj_mode) {
    const u32* def = static_cast<const u32*>(definition);
    const u16 angle = static_cast<u16>(angle_word);
    OamList& l = oam_list(list == 1 && !oam_single_list_flag() ? 1 : 0);
    if (l.count > 127) return;
    const bool transformed = scale_x != 4096 || scale_y != 4096 || angle != 0;
    const fx32 sn = transformed ? sin_of(angle) : 0, cs = transformed ? cos_of(angle) : 4096;
    for (const u32* e = def; l.count < 128; e += 2) {
        // The marked part is itself drawn, so each way out of the body must test this, or the loop
        // would read past the definition.
        const bool last = (e[1] >> 16) == 0xFFFF;
        const u32 attr0 = e[0] & 0xFFFF, attr1 = e[0] >> 16, attr2 = e[1] & 0xFFFF;
        s32 w = static_cast<s32>(GetObjWidth(attr0 >> 14, attr1 >> 14));
        s32 h = static_cast<s32>(GetObjHeight(attr0 >> 14, attr1 >> 14));
        const s32 ox = static_cast<s32>(attr1 << 23) >> 23;
        const s32 oy = static_cast<s8>(attr0 & 0xFF);
        const bool affine_entry = ((attr0 >> 8) & 3) == 1;
        s32 px = ox, py = oy;
        if (transformed) {
            s32 cx = (w / 2 + ox) * 4096;
            // Scales are inverse, as the matrix maps screen to picture: at scale_x 8192 a 16 wide
            // part with ox 0 has its centre at 8 / 2 = 4.
            if (scale_x != 4096) cx = FxDiv(cx, scale_x);
            s32 cy = (h / 2 + oy) * 4096;
            if (scale_y != 4096) cy = FxDiv(cy, scale_y);
            if (angle != 0) {
                const s32 ncy = round12(s64{cs} * cy) + round12(s64{sn} * cx);
                px = ((round12(s64{cs} * cx) - round12(s64{sn} * cy)) >> 12) - w / 2;
                cy = ncy;
            } else {
                px = (cx >> 12) - w / 2;
            }
            if (affine_entry) {
                py = (cy >> 12) - h / 2;
            } else {
                // The doubled box moves back by another half to keep its centre: 16 wide and
                // centred at 4, px goes from -4 to -12.
                const s32 half = w / 2;
                py = (cy >> 12) - 2 * (h / 2);
                w *= 2;
                h *= 2;
                px -= half;
            }
        }
        const s32 sx = x + px, sy = y + py;
        const s32 tw = angle != 0 ? std::max(w, h) : w, th = angle != 0 ? std::max(w, h) : h;
        // Culling comes before the set search, so that parts off screen use up no set.
        if (sx + tw < 0 || sx > 256 || sy + th < 0 || sy > 192) {
            if (last) break;
            continue;
        }
        const u32 pal = palette == -1 ? attr2 >> 12 : static_cast<u32>(palette) & 0xF;
        const u32 pri = priority == -1 ? (attr2 >> 10) & 3 : static_cast<u32>(priority) & 3;
        const u32 mode = obj_mode > 0 ? static_cast<u32>(obj_mode) & 3 : (attr0 >> 10) & 3;
        u32 word = (e[0] & 0xC000C000u) | (static_cast<u32>(sy) & 0xFF);
        if (mode == 3)
            word |= (static_cast<u32>(sx) & 0x1FF) << 16 | (attr0 & 0x1000) | 0xC00;
        else
            word |= mode << 10 | (attr0 & 0x3000) | (static_cast<u32>(sx) & 0x1FF) << 16;
        if (!transformed) {
            word |= (e[0] & 0x3E000000u) | (attr0 & 0x300);
        } else {
            s32 pa = round12(s64{scale_x} * cs), pb = round12(s64{scale_x} * sn);
            s32 pc = -round12(s64{scale_y} * sn), pd = round12(s64{scale_y} * cs);
            if (attr1 & 0x1000) {
                pa = -pa;
                pb = -pb;
            }
            if (attr1 & 0x2000) {
                pc = -pc;
                pd = -pd;
            }
            const s16 m[4] = {static_cast<s16>(pa), static_cast<s16>(pb), static_cast<s16>(pc), static_cast<s16>(pd)};
            const s32 set = FindAffineSet(l.entries, &l.affineCount, m);
            // A later part may still match an existing set, so only this one is dropped.
            if (set < 0) {
                if (last) break;
                continue;
            }
            word |= (affine_entry ? 1u : 3u) << 8 | static_cast<u32>(set) << 25;
        }
        // The fourth halfword is left alone, since it may hold a set's parameter.
        u16* out = l.entries[l.count];
        out[0] = static_cast<u16>(word);
        out[1] = static_cast<u16>(word >> 16);
        out[2] = static_cast<u16>(pal << 12 | pri << 10 | (attr2 & 0x3FF));
        ++l.count;
        if (last) break;
    }
}

}  // namespace OAM
