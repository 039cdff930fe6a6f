// The particle engine's words of the game's data: its random generator's
// state, which starts from the value the game's data gives it and then runs on
// from level to level in the console image, the compression tag stored after
// the archive area and the reference axis kept beside the archive.
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"
#include "src/particle/particle_services.h"

namespace {
struct ParticleRandomWords {
    u32 state;
    u8 seeded;  // the start value has been taken from the game's data
};
}  // namespace

VX_IMAGE_BAND_OBJECT(ParticleRandomWords, vx_particle_random, 16);

u32& particle_random_state() {
    ParticleRandomWords& r = vx_particle_random;
    if (!r.seeded) {
        const u32* seed = data_binding<const u32>("particle.random_seed");
        r.state = seed ? *seed : 0;
        r.seeded = 1;
    }
    return r.state;
}

const u8* particle_compression_tag() { return data_binding<const u8>("particle.compression_tag"); }

Vec3 particle_reference_axis() {
    // Without the game's axis the engine crosses with the vertical.
    const s32* axis = data_binding<const s32>("particle.reference_axis");
    return axis ? Vec3{axis[0], axis[1], axis[2]} : Vec3{0, 4096, 0};
}
