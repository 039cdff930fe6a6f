// Stand-in for the scene-overlay unload until the overlay manager is built: the
// idle answer, reported on its first 25 calls.

#include <cstdio>

#include "hal/cartridge/cart_services.h"
#include "seams/weak.h"

WEAK s32 UnloadOverlay(void*) {
    static int calls = 0;
    if (calls < 25) {
        ++calls;
        std::fprintf(stderr,
                     "  [vs] refused-subtree seam entered: %s (idle answer; port/slice_vs.txt refusal block)\n",
                     "UnloadOverlay");
        std::fflush(stderr);
    }
    return 0;
}
