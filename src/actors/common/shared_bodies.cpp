/*
 * Small slot bodies with no state of their own: fixed answers and heights, and two ways for a
 * swallowed actor to leave, both answering 0.
 */
#include "src/actors/common/shared_bodies.h"

#include "hosting/seats/level_common_entries.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor.h"
#include "src/player/player.h"

s32 SharedBody_EatAnswer4(void*, Player*) { return 4; }
s32 SharedBody_EatAnswer7(void*, Player*) { return 7; }
fx32 SharedBody_CentreHeight60(void*) { return 0x3C000; }
fx32 SharedBody_CentreHeight40(void*) { return 0x28000; }
s32 SharedBody_DestroyWhenSwallowed(dActor_c* self, Player*) {
    self->MarkForDestruction();
    return 0;
}
s32 SharedBody_RewardThenRelease(dActor_c* self, Player* eater) {
    if (eater) {
        if (eater->IsChangingCharacter()) {
            dActor_c::SpawnRewardAbove(self, eater, 5, 0);
        } else {
            Player_SetActionParam(eater, 5, 0, 0);
        }
    }
    // The release comes last because the reward still takes the actor as its source; without an
    // eater nothing is paid.
    dActor_c::DestroyForLevelPart(self);
    return 0;
}
