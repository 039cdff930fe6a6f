// Stand-ins for the 2D engine's own sprite routines until it is built: the
// lists emptied with every entry hidden, and the two adds through the game's
// sprite add. In a file of their own, so that the other 2D stand-ins do not
// bring the sprite lists into every program.

#include "seams/weak.h"
#include "src/twod/twod_game.h"

WEAK void OAM::HideAll() {
    for (int l = 0; l < 2; ++l) {
        OamList& list = oam_list(l);
        for (auto& entry : list.entries) {
            entry[0] = 0x0200;  // not affine, disabled
            entry[1] = entry[2] = 0;
        }
        list.count = 0;
        list.affineCount = 0;
    }
}
WEAK void OAM::DrawSpriteAt(const void* def, s32 x, s32 y) { OAM::DrawSprite(1, def, x, y, -1, -1, 4096, 4096, 0, -1); }
WEAK void OAM::AddObjRotScale(s32 list, const void* def, s32 x, s32 y, s32 palette, s32 priority, s32 scale,
                              s32 angle) {
    OAM::DrawSprite(list, def, x, y, palette, priority, scale, scale, angle, -1);
}
// One entry added: culled, nothing written, the list's count unchanged.
WEAK s32 OAM::AddObj(s32 list, const void*, s32, s32, s32, s32, const s16*) {
    return static_cast<s32>(oam_list(list == 1 && !oam_single_list_flag() ? 1 : 0).count);
}
