// What the title engine calls in services that are not built yet: the
// billboard quad drawing of the 3D layer, the engine's file cache and the
// cartridge's tables in the game-data image whose console addresses are not
// known yet (the light's default target, the sound bank's sequence indices).
// Stand-ins in seams/ answer until their owners build them.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct Billboard;


// Draws the billboard's quad (and its shadow quad when flag bit 2 is set) at
// its world position plus its sway, rotated by its tilts and turn and scaled.
void billboard_draw(Billboard* billboard);

// The cartridge's default target of the engine's light; null when the game
// data holds none.
const Vec3* title_light_default_target();

// The engine's file cache: the block of a slot, loaded (and checked) on first
// use; null for slot 0 or a file that cannot be had. Release unloads a slot.
namespace TitleFiles {
void* Get(u32 slot);
void Release(u32 slot);
}  // namespace TitleFiles

// The cartridge's table of the sound bank's 57 sequence-archive indices; null
// when the game data holds none (the bank then plays nothing).
const u32* title_sound_table();

}  // namespace title
