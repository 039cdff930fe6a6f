// Stand-ins for the particle engine's words of the game's image until its own
// data is hosted: a host static random state starting at 0, no compression tag
// (every archive image is used as it is stored) and the reference axis
// (0, 4096, 0).

#include "seams/weak.h"
#include "src/particle/particle_services.h"

WEAK u32& particle_random_state() {
    static u32 state = 0;
    return state;
}
WEAK const u8* particle_compression_tag() { return nullptr; }
WEAK Vec3 particle_reference_axis() { return {0, 4096, 0}; }
