// The C entries of the lake creature's three step routines (Plesko, the cave
// module's ridable creature): the cells of its step table hold these, seated
// by the module's state-record check and copied into the creature's live
// step table by its static initialiser. Each takes the creature and answers
// 1.
#pragma once

#include "hosting/types.h"

struct Plesko;

// Step 0: swims its ring, or follows its rider; dips when bumped.
s32 Plesko_Swim(Plesko* self);
// Step 1: the body lowered and raised; a rider on the head may climb on.
s32 Plesko_Dip(Plesko* self);
// Step 2: rises, hands the climber back and swims again.
s32 Plesko_Rise(Plesko* self);
