// The host's view of a Player's motion and its writes to it: what the frame
// loop's play-log lines read (the state word, the place, the forward and
// vertical speeds) and what its safety net sets (the speeds, the airborne
// byte, the landing step of the player's actor checker).
#include <cstring>

#include "src/collision/bg_check.h"
#include "src/player/player.h"
#include "src/player/player_host_views.h"

namespace {
Player* as_player(void* player) { return static_cast<Player*>(player); }

// The first word of a state record; 0 without one.
u32 state_word_of(const Player* p) {
    const Player::State* state = p->mCurrentState.get();
    u32 word = 0;
    if (state) std::memcpy(&word, state, sizeof word);
    return word;
}
}  // namespace

bool player_frame_view(void* player, PlayerFrameView* out) {
    const Player* p = as_player(player);
    if (!p || !out) return false;
    *out = PlayerFrameView{state_word_of(p), p->position.x, p->position.y, p->position.z, p->horzSpeed,
                           p->velocity.y};
    return true;
}

void player_speeds_set(void* player, s32 forward_speed, s32 vertical_speed) {
    if (Player* p = as_player(player)) {
        p->horzSpeed = forward_speed;
        p->velocity.y = vertical_speed;
    }
}

void player_forward_speed_set(void* player, s32 forward_speed) {
    if (Player* p = as_player(player)) p->horzSpeed = forward_speed;
}

void player_vertical_speed_set(void* player, s32 vertical_speed) {
    if (Player* p = as_player(player)) p->velocity.y = vertical_speed;
}

void player_airborne_clear(void* player) {
    if (Player* p = as_player(player)) p->mAirborne = 0;
}

void player_collision_checker_update(void* player) {
    if (Player* p = as_player(player)) BgCheck_Update(&p->mWallCheck, p->mWallCheck.IsOnGround());
}
