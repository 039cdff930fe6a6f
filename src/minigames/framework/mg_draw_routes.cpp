// The framework's drawing routes over the current minigame.
#include "src/minigames/framework/mg_draw_routes.h"

#include <cstring>

#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_framework_services.h"
#include "src/twod/twod_game.h"

namespace {

constexpr s32 kMainList = 0, kSubList = 1;
constexpr s32 kScreenRows = 192;
constexpr u16 kListEnd = 0xFFFF;

s32 offset_rows() { return mg_current_pair().gapRows; }

}  // namespace

// An open panel makes this false even for a dual-screen 3D scene, so its sprites then take the
// ordinary two-engine routes.
bool mg_draws_dual_3d(dScMgBase_c* scene) {
    return !scene->panelOpen && slot_call<mg_slot::GetSceneKind>(scene) == kMgSceneDual3D;
}

// Reads past the base type at a fixed offset, so the scene must really be of the dual-screen kind.
// The routes therefore test mg_draws_dual_3d first and rely on short-circuiting.
s32 mg_screen_selector(const dScMgBase_c* scene) {
    s32 selector;
    std::memcpy(&selector, reinterpret_cast<const u8*>(scene) + kMgScreenSelectorOffset, 4);
    return selector;
}

// Gives 1 when the sprite was passed on, 0 when there is no scene or the selector names the other
// screen.
s32 MgDrawSprite(const void* sprite, s32 x, s32 y, s32 palette, s32 priority) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    if (!mg_draws_dual_3d(scene)) {
        OAM::DrawSpriteAtWithPalette(sprite, x, y, palette, priority);
        return 1;
    }
    if (mg_screen_selector(scene) != 0) return 0;
    // 4096 is 1.0 in the fixed-point scale, so the sprite keeps its size.
    OAM::DrawSprite(kMainList, sprite, x, y, palette, priority, 4096, 4096, 0, 0);
    return 1;
}

s32 MgDrawMainSprite(const void* sprite, s32 x, s32 y) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    if (mg_draws_dual_3d(scene) && mg_screen_selector(scene) != 1) return 0;
    OAM::DrawSprite(kMainList, sprite, x, y, -1, -1, 4096, 4096, 0, 0);
    return 1;
}

// The end mark sits in an entry that is itself drawn, so a list has at least one entry and the
// result is that of the last one.
s32 MgDrawMainCellList(const void* cells, s32 x, s32 y, const s16* matrix) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    const bool dual = mg_draws_dual_3d(scene);
    if (dual && mg_screen_selector(scene) != 1) return 0;
    s32 result = 0;
    for (const u16* entry = static_cast<const u16*>(cells);; entry += 4) {
        // The tile change is made on a copy, leaving the caller's list as it was.
        u16 copy[4] = {entry[0], entry[1], entry[2], entry[3]};
        // The tile index is the low 10 bits; the bits above it are kept. 0x1205 holds index 517
        // and becomes 0x1005, index 5. An index below 512 wraps, so 3 becomes 515.
        if (dual) copy[2] = static_cast<u16>((copy[2] & ~0x3FFu) | ((copy[2] - 512u) & 0x3FFu));
        result = OAM::AddObj(kMainList, copy, x, y, -1, -1, matrix);
        if (entry[3] == kListEnd) return result;
    }
}

s32 MgDrawSubObject(const void* object, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    // Outside the dual 3D way the object goes to the sub list; in it, the main list stands in, and
    // only while the selector is 0.
    if (!mg_draws_dual_3d(scene)) return OAM::AddObj(kSubList, object, x, y, palette, priority, matrix);
    if (mg_screen_selector(scene) != 0) return 0;
    return OAM::AddObj(kMainList, object, x, y, palette, priority, matrix);
}

s32 MgDrawMainObject(const void* object, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    if (mg_draws_dual_3d(scene) && mg_screen_selector(scene) != 1) return 0;
    return OAM::AddObj(kMainList, object, x, y, palette, priority, matrix);
}

// Any route other than -1 and 0 falls through to the main engine.
s32 mg_draw_by_route(s32 route, const void* object, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix) {
    if (route == kMgRouteBoth) return gapless_draw_obj_cell(object, x, y, palette, priority, matrix);
    if (route == kMgRouteSub) return MgDrawSubObject(object, x, y, palette, priority, matrix);
    return MgDrawMainObject(object, x, y, palette, priority, matrix);
}

// ---- The both-screens forms ----

s32 mg_draw_cell(const void* cells, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    // Moves a row of the two-screen plane to the main engine: with a gap of 64, y -200 becomes
    // -200 + 64 + 192 = 56.
    const s32 top_row = y + offset_rows() + kScreenRows;
    // Both engines get the cell, each at its own row, with no choice of screen made here. The
    // result returned is the sub engine's.
    if (!mg_draws_dual_3d(scene)) {
        gapless_draw_obj_cell_shifted(kMainList, cells, x, top_row, palette, priority, matrix);
        return gapless_draw_obj_cell_shifted(kSubList, cells, x, y, palette, priority, matrix);
    }
    // One engine serves both screens here, so the selector decides which row applies.
    const s32 row = mg_screen_selector(scene) == 1 ? top_row : y;
    return gapless_draw_obj_cell_shifted(kMainList, cells, x, row, palette, priority, matrix);
}

s32 mg_draw_cell_nod(const void* cells, s32 x, s32 y, s32 palette, const s16* matrix) {
    return mg_draw_cell(cells, x, y, palette, -1, matrix);
}
s32 mg_draw_cell_nocd(const void* cells, s32 x, s32 y, const s16* matrix) {
    return mg_draw_cell(cells, x, y, -1, -1, matrix);
}
s32 MgDrawSpriteOnScreen(const void* cells, s32 x, s32 y, s32 palette, const s16* matrix) {
    return mg_draw_cell_nod(cells, x, y, palette, matrix);
}
s32 MgDrawSpriteOnScreenNoPrio(const void* cells, s32 x, s32 y, const s16* matrix) {
    return mg_draw_cell_nocd(cells, x, y, matrix);
}

// Follows mg_draw_cell's choice of rows, at scale 4096 (1.0) and angle 0, but reports nothing
// back.
void mg_draw_scaled(const void* sprite, s32 x, s32 y, s32 palette, s32 priority) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return;
    const s32 top_row = y + offset_rows() + kScreenRows;
    if (!mg_draws_dual_3d(scene)) {
        gapless_draw_obj_scaled_shifted(kMainList, sprite, x, top_row, palette, priority, 4096, 4096, 0, 0);
        OAM::DrawSpriteAtWithPalette(sprite, x, y, palette, priority);
        return;
    }
    const s32 row = mg_screen_selector(scene) == 1 ? top_row : y;
    gapless_draw_obj_scaled_shifted(kMainList, sprite, x, row, palette, priority, 4096, 4096, 0, 0);
}

// Unlike mg_draw_cell, this picks a single screen from y, because it returns one written entry.
u16* MgPlaceSpriteOnScreens(const void* entry, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return nullptr;
    const s32 gap = offset_rows();
    // The range is 256 rows, not 192, so an entry starting up to 64 rows above the top screen
    // still shows its lower part. With a gap of 64, y -320..-65 becomes rows -64..191.
    const bool on_top = y >= -gap - 256 && y < -gap;
    if (mg_draws_dual_3d(scene)) {
        // Here the dual 3D way draws only while the selector is 1; a y outside the top range is
        // then passed on unmoved.
        if (mg_screen_selector(scene) != 1) return nullptr;
        return gapless_draw_obj_entry_shifted(kMainList, entry, x, on_top ? y + gap + kScreenRows : y, palette,
                                              priority, scale, angle);
    }
    if (on_top)
        return gapless_draw_obj_entry_shifted(kMainList, entry, x, y + gap + kScreenRows, palette, priority, scale,
                                              angle);
    // The same 64-row margin for the touch screen. The top range was tested first, so with a gap
    // below 64 the rows both ranges share go to the top screen.
    if (y < -64 || y >= kScreenRows) return nullptr;
    return gapless_draw_obj_entry_shifted(kSubList, entry, x, y, palette, priority, scale, angle);
}

u16* mg_draw_entry(const void* entry, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle) {
    return MgPlaceSpriteOnScreens(entry, x, y, palette, priority, scale, angle);
}
