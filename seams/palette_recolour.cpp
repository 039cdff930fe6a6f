// Stand-ins for the palette recolouring of the mods service until it is built:
// no part can be fitted, so player colours leave every texture as it is.

#include <cstdio>

#include "render/texture/palette_services.h"
#include "seams/weak.h"

WEAK bool recolour_fit(const u16*, const int*, int, const u8*, RecolourFit*) {
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "[player-color] palette recolouring is not in this build; player colours are not applied\n");
    }
    return false;
}
WEAK float oklab_max_chroma(float, float, float) { return 0.0f; }
WEAK void srgb_to_oklch(const float*, float* l, float* c, float* h) { *l = *c = *h = 0.0f; }
WEAK void oklab_to_linear_srgb(float, float, float, float rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.0f; }
WEAK void oklab_to_srgb(float, float, float, float rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.0f; }
WEAK void colour15_to_bytes(u16, u8 bytes[3]) { bytes[0] = bytes[1] = bytes[2] = 0; }
