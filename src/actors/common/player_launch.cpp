/*
 * Launches a player upward by writing its vertical speed, playing two sounds at its position and
 * changing its state; the speed and the launch mark are written before ChangeState, so they
 * already stand when it runs.
 */
#include "src/actors/common/player_launch.h"

#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {
constexpr u32 kLaunchVoice = 40, kLaunchSound = 182;
}

s32 Player_LaunchUp(Player* player, fx32 vy) {
    if (Player_IsGroundPounding(player)) return 1;
    if (player->GetHealth() <= 0) return 0;
    player->velocity.y = vy;
    Sound::PlayCharVoice(player->mCharacter, kLaunchVoice, &player->cameraPosition.x);
    Sound::PlayBank0(kLaunchSound, &player->cameraPosition.x);
    player->mLaunchedByActor = 1;
    return player->ChangeState(ST_LAUNCHED);
}

s32 Player_IsLaunched(const Player* player) { return player->IsInState(ST_LAUNCHED) ? 1 : 0; }
