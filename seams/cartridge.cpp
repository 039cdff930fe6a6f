// Stand-ins for the services the cartridge file system calls whose owners have
// not landed: the inter-processor FIFO (nothing is sent; no callback is ever
// called), the scene-overlay unload's idle answer, the card patch pass of the
// mods (no mod claims a file), the game's formatted debug print and the default
// heap pointer.
#include <cstdio>

#include "hal/cart_services.h"

namespace PXI {
__attribute__((weak)) void SetFifoCallback(u32, PxiFifoCallback*) {}
}  // namespace PXI

__attribute__((weak)) s32 PXI_SendFifoWord(u32, u32, bool) { return -1; }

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

__attribute__((weak)) void rom_debug_vprint(const char*, va_list) {
    static bool told = false;
    if (told) return;
    told = true;
    std::fprintf(stderr,
                 "[boot_hw] the ROM's MSL formatter was called; the port does not link it (a QV debug-console "
                 "path), so this print produced nothing\n");
}

namespace Memory {
__attribute__((weak)) void* default_heap() { return nullptr; }
}  // namespace Memory
