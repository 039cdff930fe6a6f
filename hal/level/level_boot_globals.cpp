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
