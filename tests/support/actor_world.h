// The fresh actor world the actor classes' test worlds start every test from:
// a game heap over a region of their own, no scene, the fader globals built
// and no wipe, the model seats and dispatch tables seated over the texture
// memory, no scene files and empty texture VRAM, an empty actor list and no
// closest player. What a world keeps of its own (the stage words, the
// collision world, the level words, its player, its registry rows) it sets
// after this. The worlds' registry rows make their scene with make_scene.
#pragma once

#include "hosting/types.h"

struct Heap;
struct fBase_c;

namespace actor_world {

// Installs the game heap over `bytes` at `region`, then resets the rest; null,
// with nothing else reset, when the heap cannot be made.
Heap* reset(u8* region, u32 bytes);
// A scene of the scene base from the current heap, its seat bound; null when
// the heap has no room.
fBase_c* make_scene();

}  // namespace actor_world
