// The minigames' sprite drawing layer. The gap stays simulated, so nothing is
// shifted: every member forwards its arguments to its drawer unchanged.
#include "render/band/band_services.h"
#include "render/band/gap_inputs.h"
#include "src/twod/twod_game.h"

// Gives minigame code one set of entry points for submitting sprites, in two families. Those
// without a list argument go to the mg_draw functions, while the _shifted ones take a sprite list
// first and call OAM directly. The layer keeps no state and checks nothing, so argument rules and
// the meaning of a result are those of the drawer behind each call.
s32 gapless_draw_obj_cell(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, const s16* affine) {
    return mg_draw_cell(sprite, x, y, palette, priority, affine);
}
s32 gapless_draw_obj_cell_nod(const void* sprite, s32 x, s32 y, s32 palette, const s16* affine) {
    return mg_draw_cell_nod(sprite, x, y, palette, affine);
}
s32 gapless_draw_obj_cell_nocd(const void* sprite, s32 x, s32 y, const s16* affine) {
    return mg_draw_cell_nocd(sprite, x, y, affine);
}
void gapless_draw_obj_scaled(const void* sprite, s32 x, s32 y, s32 palette, s32 priority) {
    mg_draw_scaled(sprite, x, y, palette, priority);
}
u16* gapless_draw_obj_entry(const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle) {
    return mg_draw_entry(sprite, x, y, palette, priority, scale, angle);
}
// The coordinates reach OAM::AddObj as given, despite the suffix.
s32 gapless_draw_obj_cell_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                  const s16* affine) {
    return OAM::AddObj(list, sprite, x, y, palette, priority, affine);
}
void gapless_draw_obj_scaled_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority,
                                     s32 scale_x, s32 scale_y, s32 angle, s32 obj_mode) {
    OAM::DrawSprite(list, sprite, x, y, palette, priority, scale_x, scale_y, angle, obj_mode);
}
// The returned pointer is the drawer's own and is not tested here. One scale serves both axes,
// unlike the separate scale_x and scale_y of gapless_draw_obj_scaled_shifted.
u16* gapless_draw_obj_entry_shifted(s32 list, const void* sprite, s32 x, s32 y, s32 palette, s32 priority, s32 scale,
                                    s32 angle) {
    return OAM::AddObjRotScale(list, sprite, x, y, palette, priority, scale, angle);
}
