// What the particle engine needs of services built elsewhere: the 3D set-up
// helpers' matrix load and the words of the game's image it reads (the random
// state, the compression tag, the reference axis). Their owners' headers take
// the place of these declarations as they land; the stand-ins are in
// seams/render_3d.cpp and seams/particle_data.cpp.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace G3 {
// GXFIFO: command word 0x17 (MTX_LOAD_4x3), then the 12 words of m.
void LoadMtx43(const Matrix4x3* m);
}  // namespace G3

// The particle random generator's state word (runs on from level to level).
u32& particle_random_state();
// The 4-byte compression tag stored after the archive area; null while the
// game's data does not give it (no image is then taken as packed).
const u8* particle_compression_tag();
// The reference axis kept beside the archive.
Vec3 particle_reference_axis();
