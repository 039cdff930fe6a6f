// The slot bodies many actor classes share, each once: the constant eat
// answers of slot 18 (OnDinnetTryEat), the centre heights of slot 29
// (OnAimedAtWithEgg) and the swallowed actor that is simply destroyed (slot
// 19, OnTurnIntoEgg). A class's row names the body in its slot.
//
// Start: none. Stop: none. State: none.
#pragma once

#include "hosting/types.h"

struct dActor_c;
struct Player;

// Slot 18: 4 (coins, keys, stars and most pick-ups and small enemies) and 7
// (the baby penguin, the monkey).
s32 SharedBody_EatAnswer4(void* self, Player* eater);
s32 SharedBody_EatAnswer7(void* self, Player* eater);
// Slot 29: the actor's centre 60.0 or 40.0 above its position.
fx32 SharedBody_CentreHeight60(void* self);
fx32 SharedBody_CentreHeight40(void* self);
// Slot 19: the swallowed actor is marked for destruction.
s32 SharedBody_DestroyWhenSwallowed(dActor_c* self, Player* eater);
// Slot 19, reward then release (the little cloud, the chomping plant): an
// eater in a character change gets five coins at once, any other carries five
// in the egg it lays (its action parameter); the actor then leaves this level
// part for good.
s32 SharedBody_RewardThenRelease(dActor_c* self, Player* eater);
