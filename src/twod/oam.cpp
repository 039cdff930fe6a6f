// The sprite attribute lists' sizes and their flush to the two engines.
#include "qvo/io/io.h"
#include "src/framework/fx_math.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

// The hardware's OBJ sizes by shape * 4 + size.
constexpr u8 kObjWidth[12] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
constexpr u8 kObjHeight[12] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};

u32 size_index(u32 shape, u32 size) { return ((shape & 3) * 4 + (size & 3)) % 12; }

}  // namespace

namespace OAM {

u32 GetObjWidth(u32 shape, u32 size) {
    const u32 v = kObjWidth[size_index(shape, size)];
    if (narrowret_armed()) narrowret_audit(v, v, 1, "_ZN3OAM11GetObjWidthEii", __builtin_return_address(0));
    return v;
}
u32 GetObjHeight(u32 shape, u32 size) {
    const u32 v = kObjHeight[size_index(shape, size)];
    if (narrowret_armed()) narrowret_audit(v, v, 1, "_ZN3OAM12GetObjHeightEii", __builtin_return_address(0));
    return v;
}

void Flush() {
    if (oam_single_list_flag()) {
        oam_copy_to_engine_a(oam_list(0).entries);
        return;
    }
    if (io_read(0x04000304, 2) & 0x8000) {
        oam_copy_to_engine_a(oam_list(0).entries);
        oam_copy_to_engine_b(oam_list(1).entries);
    } else {
        oam_copy_to_engine_a(oam_list(1).entries);
        oam_copy_to_engine_b(oam_list(0).entries);
    }
}

// A definition drawn unscaled on the lower screen's list, with no palette and priority of its own
// or with those given (apart from DrawSprite, so that a test's watch of that one sees these draws).
void DrawSpriteAt(const void* definition, s32 x, s32 y) { DrawSprite(1, definition, x, y, -1, -1, 4096, 4096, 0, -1); }

void DrawSpriteAtWithPalette(const void* definition, s32 x, s32 y, s32 palette, s32 priority) {
    DrawSprite(1, definition, x, y, palette, priority, 4096, 4096, 0, -1);
}

}  // namespace OAM
