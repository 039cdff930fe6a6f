// What the particle engine needs of services built elsewhere: the 3D set-up
// helpers' matrix load (src/g3d/g3.cpp) and the words of the game's data it
// reads (the random state, the compression tag, the reference axis;
// src/particle/particle_data.cpp).
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace G3 {
// GXFIFO: command word 0x17 (MTX_LOAD_4x3), then the 12 words of m.
void LoadMtx43(const Matrix4x3* m);
}  // namespace G3

// The particle random generator's state word (from the game data's start value
// on the first use; runs on from level to level; src/particle/particle_data.cpp).
u32& particle_random_state();
// The 4-byte compression tag stored after the archive area; null while the
// game's data does not give it (no image is then taken as packed).
const u8* particle_compression_tag();
// The reference axis kept beside the archive ((0, 4096, 0) without one).
Vec3 particle_reference_axis();
