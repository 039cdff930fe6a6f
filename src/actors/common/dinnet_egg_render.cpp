// The egg's Render entry, a unit of its own so that a program with a Render of
// its own (the render-entry tests) links without the rest of the egg.
#include "src/actors/common/dinnet_egg.h"

s32 DinnetEgg_Render(DinnetEgg* self) { return DinnetEgg::Render(self); }
