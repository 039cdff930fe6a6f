// Stand-ins until the game's boot pieces and the cartridge main rung are built.
#include "hal/boot_os.h"
#include "host/cartridge_main.h"
#include "platform/env.h"

#include <cstring>

// Each definition here is weak, so a strong one elsewhere in the link replaces it; until then the
// boot steps and interrupt hooks do nothing and the ROM loop answers as enabled.
__attribute__((weak)) void func_02019780() {}
__attribute__((weak)) void rom_main_head() {}
__attribute__((weak)) void port_boot_rom_game_init_head() {}
__attribute__((weak)) void port_boot_rom_game_init_tail() {}
namespace IRQ {
__attribute__((weak)) void SetIRQHandler(u32, void (*)()) {}
__attribute__((weak)) void VBlankHandler() {}
}  // namespace IRQ

__attribute__((weak)) int rom_loop_enabled() { return 1; }
__attribute__((weak)) int rom_main_enabled() {
    const char* v = env_get("VORNAX_ROM_MAIN");
    // Only the exact text "0" gives 0; a null v or a value such as "00" gives 1.
    return !(v && std::strcmp(v, "0") == 0);
}
__attribute__((weak)) void rom_main_run() {}
__attribute__((weak)) void frame_crosscheck_begin(const char*) {}
