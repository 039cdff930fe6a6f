// The legacy boot's Player: made by the host, not by the PLAYER factory, in a
// block of its own of the 2,048 bytes the host's direct construction gives it
// (from the low arena, so that game words can point at it), constructed there
// and its resources initialised. The creation globals the constructor reads
// are those of a boot without spawn: profile id 0, whose row is the host's own
// profile record (set again here: the shared bring-up's registry rewrote the
// table's rows after the level boot's globals set it). No Stage boots the level
// here, so the 3D display and its texture banks, which the Player's models
// upload into, are first set up as the Stage's boot sets them.
#include <cstring>
#include <new>

#include "hal/level/level_boot.h"
#include "hosting/actors/actor_services.h"
#include "platform/low_arena.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/stage/stage_boot_steps.h"

void* legacy_player_create() {
    void* block = low_alloc(kPlayerBlockBytes, 16, "the legacy boot's Player");
    if (!block) return nullptr;
    stage_boot_display_setup();
    create_globals().profileId = 0;
    if (P32<SpawnInfo>* rows = profile_table().get()) rows[0] = const_cast<SpawnInfo*>(host_profile_record());
    std::memset(block, 0, kPlayerBlockBytes);
    auto* player = ::new (block) Player();
    if (player->InitResources() != 1) return nullptr;
    return player;
}
