// What the self-test's forced states drive and read of a Player: the death
// plane's step (VORNAX_SELFTEST_OOB runs it after entering the death in a
// pit) and Brusk's swing of another player: the swing's step, whether a
// player is still held and the spin's angular speed. A unit of its own so
// that the probes' tests can record what their caller asks.
#include "src/player/player.h"
#include "src/player/player_host_views.h"

void player_hit_death_plane(void* player) {
    if (player) static_cast<Player*>(player)->HitDeathPlane();
}

bool player_swing_view(void* player, u32* step, bool* pinned, s32* angular_speed) {
    const Player* p = static_cast<const Player*>(player);
    if (!p || !step || !pinned || !angular_speed) return false;
    *step = p->mStep;
    *pinned = p->mCarriedPlayer.get() != nullptr;
    *angular_speed = p->mTurnRate;
    return true;
}
