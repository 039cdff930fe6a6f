// The cartridge main rung: the cartridge's main run as far as its call of the
// game's init (which the rungs replace) and its call of the game's endless loop
// (which the host's frame loop replaces), and the choice between the
// cartridge's own end-of-frame sleep and the host's loop.
#include "hal/boot/cartridge_main.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/ipc/tsc_arm7.h"
#include "platform/env.h"
#include "src/system/touch_panel.h"

namespace {

u32 g_init_seam_hits = 0;  // calls that reached func_0201a054
u32 g_loop_seam_hits = 0;  // calls that reached func_020197b8

void set_node_id(u32 id) {
    void* root = Memory::root_heap();
    if (!root) {
        std::fprintf(stderr, "[rom-main] Heap::SetNodeID(%u) on a null heap; skipped\n", id);
        return;
    }
    heap_set_node_id(root, id);
}

}  // namespace

int rom_loop_enabled() {
    static const int enabled = [] {
        const char* v = env_get("VORNAX_ROM_LOOP");
        if (v && std::strcmp(v, "0") == 0) {
            std::fprintf(stderr,
                         "[r3e] VORNAX_ROM_LOOP=0: the HOST frame loop, which is the fallback rung H2 kept whole for one release. The ROM's own loop is the default and this run is not using it\n");
            return 0;
        }
        std::fprintf(stderr,
                     "[r3e] the ROM's own frame loop is the default (VORNAX_ROM_LOOP=0 selects the host loop, kept whole for one release): phase 7 is the ROM's own sleep on every frame (func_0201a4bc -> OS_SleepThread(data_0209d500) -> the idle thread -> the wait), so IRQ::VBlankHandler's wake branch is what ends the frame and func_02019144 is what commits the display\n");
        return 1;
    }();
    return enabled;
}

int rom_main_enabled() {
    const char* v = env_get("VORNAX_ROM_MAIN");
    return !(v && std::strcmp(v, "0") == 0);
}

u32 rom_main_init_seam_hits() { return g_init_seam_hits; }
u32 rom_main_loop_seam_hits() { return g_loop_seam_hits; }

void rom_main_run() {
    port_rom_entry_ctors();
    std::fprintf(stderr, "[rom-main] calling the ROM's own main (src/main, arm9 0x02007000)\n");
    rom_main_head();
    set_node_id(2);
    rom_main_seams();
    set_node_id(3);
    boot_worker_ov000();
    ++g_loop_seam_hits;
    std::fprintf(stderr,
                 "[rom-main] reached main's func_020197b8 call (the ROM's game loop); handing the frame back to the host loop\n");
    std::fprintf(stderr, "[rom-main] main returned; func_0201a054 seam hit %d, func_020197b8 seam hit %d\n",
                 static_cast<int>(g_init_seam_hits), static_cast<int>(g_loop_seam_hits));
}

void rom_main_seams() {
    ++g_init_seam_hits;
    std::fprintf(stderr,
                 "[rom-main] reached main's func_0201a054 call (host seam; the ROM body is not run whole by this rung -- its refused arms are)\n");
    r2a_save_block();
    tp_boot();
    tp_boot_report();
    r2b_download_play();
    r2c_save_chip();
}
