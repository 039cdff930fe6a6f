// Stand-ins for what the rolling iron ball, the crate, the fireball, the egg
// and the small common objects use of data and services not built yet: no
// files and no tables (nothing is loaded; a crate or a pushable block without
// its file record is not built), no level-25 spawn distance (those spawners
// release nothing), no villain cap byte and no unlocked cap, no untouchable player, no wobble, no owner egg
// state (the fade byte 31: fully shown, never pinned), no area announcement;
// no image rows of the crate's or the egg's state cells
// (each class runs from host rows of the same shape).

#include "seams/weak.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/crate.h"
#include "src/actors/common/dinnet_egg.h"

WEAK SharedFilePtr* iron_ball_model_file() { return nullptr; }
WEAK fx32 iron_ball_level25_spawn_distance() { return 0; }
WEAK const BgActorFiles* crate_files() { return nullptr; }
WEAK const Vec3* crate_hold_offsets() { return nullptr; }
WEAK const fx32* crate_throw_speeds() { return nullptr; }
WEAK const fx32* crate_throw_rises() { return nullptr; }
WEAK ActorState* image_crate_states() { return nullptr; }
WEAK const u32* crate_state_rom_words() { return nullptr; }
WEAK u32 Player_ThrowPower(const Player*) { return 0; }
WEAK bool Player_IsUntouchable(const Player*) { return false; }
WEAK const u16* fireball_trail_effects() { return nullptr; }
WEAK const u16* fireball_emitter_effects() { return nullptr; }
WEAK const fx32* fireball_effect_heights() { return nullptr; }
WEAK u8* villain_cap_byte(dActor_c*) { return nullptr; }
WEAK bool save_unlock_bit(int) { return false; }
WEAK const EggFiles* egg_files() { return nullptr; }
WEAK const s16* egg_wobble_directions() { return nullptr; }
WEAK EggOwnerView egg_owner_view(const Player*) { return {31, 0, false, false, false, nullptr}; }
WEAK s32 Player_GetEggWobble(Player*, u32*, u32*) { return 0; }
WEAK bool Player_HoldsEgg(const Player*) { return false; }
WEAK ActorState* image_dinnet_egg_states() { return nullptr; }
WEAK const u32* dinnet_egg_state_rom_words() { return nullptr; }
WEAK void Smorv_OnEggHit(dActor_c*, dActor_c*) {}
WEAK SharedFilePtr* one_up_logo_model_file() { return nullptr; }
WEAK SharedFilePtr* one_up_logo_texture_file() { return nullptr; }
WEAK const BgActorFiles* pushblock_files() { return nullptr; }
WEAK void Player_AnnounceAreaChange(Player*, s8) {}
