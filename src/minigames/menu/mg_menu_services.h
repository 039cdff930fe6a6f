// What the minigame menu uses of services beside it: the minigames' two
// shared random words (the scene run's, which seeds them) and the latch of
// the dual-screen minigame base that the menu clears at its start. Their
// owners provide the bodies (the latch's is an idle member of the base's
// unbuilt row, src/minigames/framework/mg_unbuilt_rows.h).
#pragma once

#include "hosting/types.h"

u32& mg_random_word();
u32& mg_random_word2();
void MgDual3DClearLatch();
