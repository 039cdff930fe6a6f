// The game words the level boot starts from: player 0's health full, and for
// a boot without spawn (the host makes its own Player) the creation globals'
// profile id cleared and row 0 of the profile table pointed at the host's own
// profile record, so that the Player's base constructor reads a record of the
// host's and not whatever a spawn left there.
#include "hal/level/level_boot.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "src/framework/process_create.h"
#include "src/player/player_services.h"
#include "hal/level/level_services.h"
#include "src/g3d/g3.h"
#include "render/twod/screen_compose.h"
#include "render/window/window.h"

namespace {

// The host's Player is made by the host, not by a factory: no factory, the
// first priorities and no clip ranges of its own.
const SpawnInfo kHostProfile = {};

}  // namespace

const SpawnInfo* host_profile_record() { return &kHostProfile; }

void level_boot_prepare_globals(int spawn) {
    if (s16* health = game_player_health(0)) *health = kLevelBootHealth;
    if (spawn) return;
    create_globals().profileId = 0;
    // The table's rows are only read through; the record stays constant.
    profile_table().get()[0] = const_cast<SpawnInfo*>(&kHostProfile);
}

// The level boot's default 3D state: the game's own G3::InitDefaultState, with the clear alpha the
// boot passes (31, an opaque clear).
void G3_InitDefaultState(int clear_alpha) { G3::InitDefaultState(static_cast<u32>(clear_alpha)); }

// The level boot's 2D set-up of the sub screen (its BG mode, layer mask and the level's 2D
// graphics).
void subscreen_level_setup() { sub_screen_bg_setup(); }
