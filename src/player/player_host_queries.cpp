// What the host reads and sets of a Player's record beside its motion: the
// floor path byte (the legacy boot clears it, the path binding guard reads
// and resets it), the current state record (the fader watch's line) and the
// scale shift of the body model's file (the self-test's scene probes).
#include "hosting/actors/actor_services.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/player/player_host_views.h"

namespace {
Player* as_player(void* player) { return static_cast<Player*>(player); }
}  // namespace

void player_path_byte_set(void* player, u8 value) {
    if (Player* p = as_player(player)) p->mFloorPath = value;
}

// The word's low byte: the console is little-endian, as this host is.
u8* player_floor_path_index(void* player) {
    Player* p = as_player(player);
    return p ? reinterpret_cast<u8*>(&p->mFloorPath) : nullptr;
}

void* player_state_of(void* player) {
    Player* p = as_player(player);
    return p ? static_cast<void*>(p->mCurrentState.get()) : nullptr;
}

int player_scale_shift(void* player) {
    Player* p = as_player(player);
    if (!p) return 0;
    const ModelAnim* body = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    void* file = body ? static_cast<void*>(body->data.file.get()) : nullptr;
    return file ? static_cast<int>(bmd_header(file)->scale_shift) : 0;
}
