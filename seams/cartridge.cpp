// Stand-ins for the services the cartridge file system calls whose owners have
// not landed: the scene-overlay unload's idle answer, the card patch pass of the
// mods (no mod claims a file) and the default heap pointer.
#include <cstdio>

#include "hal/cartridge/cart_services.h"

__attribute__((weak)) s32 UnloadOverlay(void*) {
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

__attribute__((weak)) void card_patch_pass(CardPatchPlacement*) {}

namespace Memory {
__attribute__((weak)) void* default_heap() { return nullptr; }
}  // namespace Memory
