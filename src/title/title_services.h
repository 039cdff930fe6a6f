// What the title engine calls in services that are not built yet: the
// billboard quad drawing of the 3D layer and the cartridge's default light
// target. Stand-ins in seams/ answer until their owners build them.
#pragma once

#include "src/framework/fx_math.h"

namespace title {

struct Billboard;


// Draws the billboard's quad (and its shadow quad when flag bit 2 is set) at
// its world position plus its sway, rotated by its tilts and turn and scaled.
void billboard_draw(Billboard* billboard);

// The cartridge's default target of the engine's light; null when the game
// data holds none.
const Vec3* title_light_default_target();

}  // namespace title
