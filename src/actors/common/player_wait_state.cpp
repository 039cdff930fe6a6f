// The cannon module's helper that cutscene objects use to put a player in its
// waiting state, entered directly at its asleep step. A unit of its own, so
// that a test program standing in for the Player's state changes can stand in
// for it as well.
#include "src/actors/castle/castle_services.h"
#include "src/player/player.h"

namespace {
// The asleep step's looping body animation, the step and the sleep mode.
constexpr s32 kWaitBodyAnim = 9;
constexpr u8 kWaitStep = 4, kWaitSleepMode = 2;
}  // namespace

void Player_EnterWaitState(Player* player) {
    if (!player) return;
    player->ChangeState(ST_WAIT);
    player->SetAnim(kWaitBodyAnim, 0, 0x1000, 0);
    player->mStep = kWaitStep;
    player->mSleepModelScale = {0, 0, 0};
    player->mSleepMode = kWaitSleepMode;
    player->mEventFlag = 0;
}
