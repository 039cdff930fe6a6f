// The legacy boot's stand-alone collision mesh: a host collision mesh of its
// own, constructed at its first use. It is the world's, so it lives in the
// image.
#include <new>

#include "hal/level/level_boot.h"
#include "hosting/image_band.h"
#include "src/collision/bgw.h"

namespace {

struct LegacyCollisionMesh {
    alignas(4) u8 mesh[sizeof(dBgW_Kc)];
    u32 constructed;
};
VX_IMAGE_BAND_OBJECT(LegacyCollisionMesh, vx_legacy_collision_mesh, 96);

}  // namespace

void* legacy_collision_mesh() {
    if (!vx_legacy_collision_mesh.constructed) {
        new (vx_legacy_collision_mesh.mesh) dBgW_Kc();
        vx_legacy_collision_mesh.constructed = 1;
    }
    return vx_legacy_collision_mesh.mesh;
}
