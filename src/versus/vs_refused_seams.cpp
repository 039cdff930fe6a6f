// The refused seams of the versus entry's neighbours: cartridge routines that
// are not hosted. Each entry says so on standard error, the three sharing one
// counter so that at most 25 lines are printed in all, and answers idle.
#include <cstdio>

#include "hal/cartridge/cart_services.h"
#include "hosting/image_band.h"
#include "src/versus/vs_entry.h"

namespace {
// The lines stop once this many entries have been told.
constexpr u32 kToldEntries = 25;
struct RefusedSeamWords {
    u32 entries;
};
}  // namespace
VX_IMAGE_BAND_OBJECT(RefusedSeamWords, vornax_band_vs_refused, 16);

void vs_refused_seam_idle(const char* name) {
    if (vornax_band_vs_refused.entries++ >= kToldEntries) return;
    std::fprintf(stderr, "  [vs] refused-subtree seam entered: %s (idle answer; port/slice_vs.txt refusal block)\n",
                 name);
    std::fflush(stderr);
}

u32 vs_refused_seam_count() { return vornax_band_vs_refused.entries; }

s32 UnloadOverlay(void*) {
    vs_refused_seam_idle("UnloadOverlay");
    return 0;
}

u32 func_0203d9f4() {
    vs_refused_seam_idle("func_0203d9f4");
    return 0;
}

u32 func_02057f38() {
    vs_refused_seam_idle("func_02057f38");
    return 0;
}
