// The level boot's default 3D state: the game's own G3::InitDefaultState, with
// the clear alpha the boot passes (31, an opaque clear).
#include "hal/level/level_services.h"
#include "src/g3d/g3.h"

void G3_InitDefaultState(int clear_alpha) { G3::InitDefaultState(static_cast<u32>(clear_alpha)); }
