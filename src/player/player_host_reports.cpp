// What the host reads of a Player by its record: the start-up report
// (position, facing, state, step and sub-step, floor path) and the path
// binding word that the savestate census prints.
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/player/player.h"

namespace {
const Player* as_player(const void* player) { return static_cast<const Player*>(player); }
}  // namespace

PlayerReport player_report(void* player) {
    if (!player) return {};
    auto* p = static_cast<Player*>(player);
    return {p->position.x, p->position.y, p->position.z, p->rotation[1], p->mCurrentState.get(),
            p->mStep,      p->mSubStep,   u8(p->mFloorPath), &p->position};
}

u32 player_binding_word(const void* player) { return player ? u32(as_player(player)->mFloorPath) : 0; }
