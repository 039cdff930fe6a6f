// The fresh actor world the actor classes' test worlds start every test from:
// a game heap over a region of their own, no scene, the fader globals built
// and no wipe, the model seats and dispatch tables seated over the texture
// memory, no scene files and empty texture VRAM, an empty actor list and no
// closest player. What a world keeps of its own (the stage words, the
// collision world, the level words, its player, its registry rows) it sets
// after this.
#pragma once

#include "hosting/types.h"

struct Heap;

namespace actor_world {

// Installs the game heap over `bytes` at `region`, then resets the rest; null,
// with nothing else reset, when the heap cannot be made.
Heap* reset(u8* region, u32 bytes);

}  // namespace actor_world
