// Stand-ins for what the level exit, the castle grounds' actors and the
// unchained biting ball read of services not built yet: the game's exit-kind
// and level-8 save bytes, the game's sequence word, and the cartridge's
// tables (ambient sounds, collision attributes, the water's texture
// animation, the fish's, butterfly's and biting ball's files and the ball's
// two vectors): none carried.

#include "seams/weak.h"
#include "src/actors/castle/grounds_services.h"
#include "src/actors/common/level_exit_services.h"
#include "src/actors/enemy/unchained_gnarl_services.h"

WEAK u8& level_exit_kind_byte() {
    static u8 kind;
    return kind;
}
WEAK u8 level_exit_save_byte() { return 0; }
WEAK AmbientSoundTable ambient_sound_ids() { return {nullptr, 0}; }
WEAK u32 game_sequence_word() { return 0; }
WEAK const ClpsTable* moat_water_attributes() { return nullptr; }
WEAK const ClpsTable* metal_grate_attributes() { return nullptr; }
WEAK void* moat_water_texture_animation() { return nullptr; }
WEAK const FishFiles* fish_files() { return nullptr; }
WEAK const ButterflyFiles* butterfly_files() { return nullptr; }
WEAK const GnarlFiles* gnarl_files() { return nullptr; }
WEAK const Vec3* gnarl_cylinder_offset() { return nullptr; }
WEAK const Matrix4x3* gnarl_link_orientation() { return nullptr; }
