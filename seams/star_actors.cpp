// Stand-ins for the power star's neighbours until they are built: the versus star order has no current entry, the water surface
// is the level-start word and no floor is steep.

#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "seams/weak.h"
#include "hosting/states/state_member_fn.h"

WEAK u8 vs_star_order_current() { return 0xFF; }
WEAK fx32& shared_water_surface() {
    static fx32 height = fx32(0x80000000u);
    return height;
}
WEAK fx32 steep_floor_threshold() { return 0; }
// The image's state table is not hosted yet: a host table holding the
// cartridge's routines stands in for it.
WEAK StateMemberFn* image_power_star_state_rows() {
    static StateMemberFn rows[kStarRows];
    static bool filled = false;
    if (!filled) {
        for (u32 i = 0; i < kStarRows; ++i) rows[i] = {power_star_state_row_address(i), 0};
        filled = true;
    }
    return rows;
}
// No star files, offset or shadow basis are loaded; the stage counts as set
// up; nothing to give back; no ice block holds a star.
WEAK const PowerStarFiles* power_star_files() { return nullptr; }
WEAK const StarMarkerFiles* star_marker_files() { return nullptr; }
WEAK const Vec3* star_cylinder_offset() { return nullptr; }
WEAK const Matrix4x3* star_shadow_basis() { return nullptr; }
WEAK bool stage_setup_done() { return true; }
WEAK void ReleaseSharedBlockModels() {}
WEAK void ice_block_hold_star(dActor_c*, dActor_c*) {}
// The collection's game words live here until the level state holds them;
// the versus order does not move, no player
// carries a star over its head, and no SOUND_OBJECT plays a tune.
WEAK StarCollectWords& star_collect_words() {
    static StarCollectWords words{};
    return words;
}
WEAK void vs_star_order_advance() {}
WEAK bool player_in_star_carry_state(const Player*) { return false; }
// The star model's height word is not read from its file yet (0), and no
// digit images are bound, stepped or given back.
WEAK s32 star_model_height_word(const PowerStar*) { return 0; }
WEAK void number_bind_digits(bool, Model*, TextureSequence*, u32) {}
WEAK void number_step_digits(TextureSequence*) {}
WEAK void number_release_style(bool) {}
