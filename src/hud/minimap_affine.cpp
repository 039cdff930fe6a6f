// The minimap's published affine set of the sub BG3 and the vertical-blank
// update that writes it into the registers.
#include <cstring>

#include "hosting/image_band.h"
#include "src/hud/minimap.h"
#include "src/twod/twod_game.h"

VX_IMAGE_BAND_OBJECT(MinimapAffine, vx_minimap_affine, 64);

const MinimapAffine& minimap_published_affine() { return vx_minimap_affine; }

void minimap_vblank_update() {
    MinimapAffine& a = vx_minimap_affine;
    if (!a.pending) return;
    a.pending = 0;
    BgAffineRecord r{};
    std::memcpy(r.matrix, a.matrix, sizeof r.matrix);
    r.centreX = a.refX;
    r.centreY = a.refY;
    r.offsetX = a.x;
    r.offsetY = a.y;
    G2S::SetBG3Affine(&r);
}

namespace Minimap {

void PublishBgAffine(const fx32 matrix[4], s32 ref_x, s32 ref_y, s32 x, s32 y) {
    MinimapAffine& a = vx_minimap_affine;
    std::memcpy(a.matrix, matrix, sizeof a.matrix);
    a.refX = ref_x;
    a.refY = ref_y;
    a.x = x;
    a.y = y;
    a.pending = 1;
}

}  // namespace Minimap
