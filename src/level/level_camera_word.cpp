// The level camera's word in the console image: the game's camera pointer, as
// the savestate reads it. A unit of its own, so that a test that keeps its own
// camera word does not link the level's object loaders.
#include "src/level/level_objects.h"

u32* data_0209f318() { return &level_object_state().camera.raw; }
