// The Player-side hooks of the host frame's game phase: the versus start's
// character assignment, the co-op adventure's presence marks, the co-op
// probes and Dinnet's egg and cap reproduction.
#include "hal/level/coop_probes.h"
#include "hal/level/level_services.h"
#include "hal/online/state_sync.h"
#include "hal/online/sync_end.h"
#include "host/frame/frame_loop_services.h"
#include "src/player/player.h"
#include "src/player/player_dinnet_probes.h"
#include "src/player/player_services.h"
#include "src/player/player_swap.h"

namespace {
constexpr u32 kBodyCylNoControl = 0x4;
constexpr int kSlots = 16;
}  // namespace

// In co-op adventure every live remote slot's player outside the local
// player's party is a ghost: its body cylinder passes through (flag 0x4, the
// cylinder off) and it takes no control. A state change clears the marks; the
// frame sets them again.
void adventure_presence_mark() {
    if (!sync_adventure()) return;
    const int local = GetLocalPlayerIndex();
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slot == local || !session_slot_live(slot) || sync_is_party_member(slot)) continue;
        auto* p = static_cast<Player*>(game_player_actor(slot));
        if (!p) continue;
        p->mBodyCyl.kind |= kBodyCylNoControl;
        p->mBodyCylOn = 0;
        p->mIsNoControl = 1;
    }
}

void player_host_hooks(int frame) {
    vs_chars_apply(frame);
    adventure_presence_mark();
    coop_probes(frame);
    dinnet_egg_cap_probes(frame);
}
