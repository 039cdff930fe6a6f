// What the actor checks call of services above them or not built yet, by the
// names those services go by. Each body lives with its own service; until it
// is built, a stand-in in seams/ does the least (seams/README.md).
#pragma once

#include "hosting/types.h"

// ---- Versus mode ----
// The king mode's target (0 when the mode is off).
int vs_king_target();

// ---- Player, camera and stage ----
