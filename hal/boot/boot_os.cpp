// The game's boot pieces: the cartridge's start-up code run in pieces, each a
// host routine that calls the game's own steps in the cartridge's order and ends
// with one "[boot] ROM" line; the vertical-blank handler that ends the game's
// frame and applies its display registers; and the interrupt-table setter.
#include "hal/boot/boot_os.h"

#include <cstdio>

#include "hal/ipc/boot2_ipc.h"
#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_services.h"
#include "hal/cartridge/card.h"
#include "hal/memory/host_arena.h"
#include "hal/threads/irq.h"
#include "hal/cartridge/load_file.h"
#include "hal/threads/os_thread.h"
#include "hosting/image_band.h"
#include "hosting/message/message_box.h"
#include "hosting/models/model_entries.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/boot/cartridge_main.h"
#include "hosting/seats/slots.h"
#include "platform/clock.h"
#include "qvo/backup/card_backup.h"
#include "qvo/io/io.h"
#include "src/system/pxi.h"

// Game words, in a band of the console memory image.
namespace {
struct BootWords {
    u32 vblank_count;               // data_0209d514
    GameDisplayState display;
    Fn32<u32(u32)> overlay_load_hook;
    Fn32<void(u32)> overlay_commit_hook;
    u32 pre_main_word;              // the word the pre-main initialisation clears
    u32 init_tail_words[2];         // the two words the init tail clears
};
}  // namespace

VX_IMAGE_BAND_OBJECT(BootWords, vornax_band_boot, 64);

namespace {

BootWords& b = vornax_band_boot;
u32& g_vblank_count = b.vblank_count;
GameDisplayState& g_display = b.display;
Fn32<u32(u32)>& g_overlay_load_hook = b.overlay_load_hook;
Fn32<void(u32)>& g_overlay_commit_hook = b.overlay_commit_hook;
u32& g_pre_main_word = b.pre_main_word;
u32 (&g_init_tail_words)[2] = b.init_tail_words;

constexpr u32 kRegDispcntB = 0x04001000;
constexpr u32 kDispstatVBlankIrq = 1u << 3;

void boot_line(const char* name) { std::fprintf(stderr, "[boot] ROM %s\n", name); }

u32 offset_word(const u16 offset[2]) { return (u32(offset[1] & 0x1FF) << 16) | (offset[0] & 0x1FF); }

void write_layers(u32 dispcnt_address, u8 layers) {
    const u32 dispcnt = static_cast<u32>(io_read(dispcnt_address, 4));
    io_write(dispcnt_address, (dispcnt & ~0x1F00u) | (u32(layers & 0x1F) << 8), 4);
}

}  // namespace

u32& data_0209d514() { return g_vblank_count; }
GameDisplayState& game_display_state() { return g_display; }
Fn32<u32(u32)>& scene_overlay_load_hook() { return g_overlay_load_hook; }
Fn32<void(u32)>& scene_overlay_commit_hook() { return g_overlay_commit_hook; }

void func_02019780() {
    host_arena_init();
    host_arena_seed_os();
    PXI_Init();
    card_lock_id_init();
    g_pre_main_word = 0;
    valarm_init();
    pxi_ch12_init();
    pxi_ch8_init();
    debug_console_print("");
    boot_line("pre-main OS init (func_02019780)");
    ipc_selftest();
}

void rom_main_head() {
    tick_init();
    alarm_init();
    HaltState& halt = halt_state();
    halt.callback = &fatal_halt_with;
    halt.callback_data = 0;
    boot_line("main() head: tick, alarms, main-thread record");
}

void port_boot_rom_game_init_head() {
    tick_init();
    boot_time_us() = ticks_to_us();
    game_init_display_reset();
    data_0209d4fc() = 0;
    data_0209d500() = 0;
    IRQ::SetIRQHandler(kIrqVBlank, IRQ::VBlankHandler);
    io_write(kRegDispstat, io_read(kRegDispstat, 2) | kDispstatVBlankIrq, 2);
    card_rom_init();
    thread_create_proof();
    fs_boot_init();
    buildtime_read();
    Tick::Stamp(&boot_tick_record());
    boot_line("game init head (func_0201a054)");
}

void port_boot_rom_game_init_tail() {
    Tick::Stamp(&boot_tick_record());
    game_init_graphics_clear();
    g_init_tail_words[0] = 0;
    g_init_tail_words[1] = 0;
    backup_state_read();
    g_overlay_load_hook = &scene_overlay_load;
    g_overlay_commit_hook = &scene_overlay_commit;
    boot_line("game init tail (func_0201a054)");
}

void boot_worker_ov000() {
    relink_ov000();
    const u64 started = monotonic_ns();
    ov0_handle_table_build();
    ov0_handle_table_report(double(monotonic_ns() - started) / 1e6);
    boot_line("boot worker: ov000's entry built the ov0 handle table (func_0201a2f8's ov000 step)");
}

namespace IRQ {

void SetIRQHandler(u32 mask, void (*handler)()) {
    u32 saved = irq_flag_disable();
    for (unsigned bit = 0; bit < kIrqTableEntries; ++bit)
        if (mask & (1u << bit)) irq_table()[bit] = handler ? handler : &irq_handler_none;
    irq_flag_restore(saved);
}

// The display gate and the vertical-blank entry belong to the graph callback the
// current scene installed, never to the scene's process table: there the same
// places hold AfterInitResources and CleanupResources, which only the process
// lists may run.
void VBlankHandler() {
    u32& count = data_0209d514();
    ++count;
    if (count >= game_frame_divider() && data_0209d4f0()) {
        OS_WakeupThread(&data_0209d500());
        count = 0;
        void* block = game_current_graphics_block();
        auto* display_gate = block ? seated_entry<graphics_slot::DisplayGate>(block) : nullptr;
        if (!display_gate || display_gate(block) != 0) frame_display_registers_apply();
    }
    OS_WakeupThread(&data_0209d4fc());
    irq_check_word() |= kIrqVBlank;
    if (void* block = game_current_graphics_block()) {
        if (auto* vblank_entry = seated_entry<graphics_slot::VBlankEntry>(block)) vblank_entry(block);
        scene_frame_flag_clear(block);
    }
}

}  // namespace IRQ

// The two 1 KiB display buffers need no flush on the host: they are ordinary
// memory that the sprite-table update reads directly.
void frame_display_registers_apply() {
    sprite_tables_update();
    write_layers(kRegDispcntA, g_display.layers[0]);
    write_layers(kRegDispcntB, g_display.layers[1]);
    const bool bg0_is_3d = (io_read(kRegDispcntA, 4) & 8) != 0;
    for (unsigned engine = 0; engine < 2; ++engine) {
        const u32 base = (engine ? kRegDispcntB : kRegDispcntA) + 0x10;
        for (unsigned bg = 0; bg < 4; ++bg) {
            const u16* offset = g_display.offsets[engine][bg];
            if (engine == 0 && bg == 0 && bg0_is_3d)
                reg_bg0_offset_write(offset_word(offset));
            else
                io_write(base + 4 * bg, offset_word(offset), 4);
        }
    }
}

void display_layers_bg3_apply() {
    message_box_next(nullptr);
    write_layers(kRegDispcntA, g_display.layers[0]);
    io_write(kRegDispcntA + 0x1C, offset_word(g_display.offsets[0][3]), 4);
}
