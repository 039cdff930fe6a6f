// Stand-ins until the services that the boot pieces, the second processor's
// model, the touch controller and the cartridge main rung call have their
// owners: no scene, no graphics block, no transport, no game tables from the
// cartridge, a 3D engine that reports itself ready, and a soft reset that ends
// the run with its reason.
#include <cstdio>
#include <cstdlib>

#include "hal/ipc/boot2_ipc.h"
#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "qvo/backup/backup.h"
#include "qvo/io/io.h"

namespace IRQ {
// Adds the bits of mask to the interrupt enable register and returns its value from before. Bits
// already set stay set: with 0x1 enabled, a mask of 0x4 writes 0x5 and returns 0x1.
__attribute__((weak)) u32 EnableMask(u32 mask) {
    // The master enable is saved and cleared first, so that on the console's register model no
    // interrupt falls between the read and the write below.
    u64 ime = io_read(0x04000208, 2);
    io_write(0x04000208, 0, 2);
    u32 previous = static_cast<u32>(io_read(0x04000210, 4));
    io_write(0x04000210, previous | mask, 4);
    // Puts back the saved value rather than 1, so a caller that had interrupts off keeps them off.
    io_write(0x04000208, ime, 2);
    return previous;
}
}  // namespace IRQ

__attribute__((weak)) u32 cshim_Heap_SetNodeID(void*, u32) { return 0; }
__attribute__((weak)) void sprite_tables_update() {}
__attribute__((weak)) void* game_current_scene() { return nullptr; }
__attribute__((weak)) void scene_frame_flag_clear(void*) {}
__attribute__((weak)) void* game_current_graphics_block() { return nullptr; }
__attribute__((weak)) s32 game_blink_clock() { return 0; }
// Both pointers are written without a check, so the caller must pass two valid ones.
__attribute__((weak)) void fader_census_counts(u32* set_forward_time, u32* is_at_end) {
    *set_forward_time = 0;
    *is_at_end = 0;
}
__attribute__((weak)) u32 data_0209f1e0() { return 0; }
__attribute__((weak)) u32 data_0209f1dc() { return 0; }
__attribute__((weak)) void* game_current_fader() { return nullptr; }
__attribute__((weak)) u32 func_0201a9ec(void*) { return 0; }
__attribute__((weak)) void func_0201a96c(void*, u32) {}
__attribute__((weak)) void firmware_user_settings_read(FirmwareUserSettings* out) {
    *out = FirmwareUserSettings{};
    // Reads the halfword straight from the console's own address, so that memory must be mapped
    // before the call. The mask keeps the low three bits, giving 0 to 7: 0x0009 yields 1. The
    // other fields keep their value-initialised contents.
    out->language = *reinterpret_cast<volatile const u16*>(std::uintptr_t{0x027FFCE4}) & 7;
}

namespace GX {
// Bits 0-6 are banks A-G, 7 bank H, 8 bank I.
__attribute__((weak)) u32 ReturnBanksToLcdc(u32 mask) {
    for (u32 bank = 0; bank < 7; ++bank)
        if (mask & (1u << bank)) io_write(0x04000240 + bank, 0x80, 1);
    if (mask & 0x80) io_write(0x04000248, 0x80, 1);
    if (mask & 0x100) io_write(0x04000249, 0x80, 1);
    // The mask goes back unchanged, including bits above 8 that touched no register.
    return mask;
}
__attribute__((weak)) void CopyBgPalette(const void*, u32, u32) {}
}  // namespace GX
__attribute__((weak)) void display_fade_mode_set(u32) {}
__attribute__((weak)) void texture_palette_banks_set(u32) {}
__attribute__((weak)) void graphics_pointers_clear() {}
// The matrix starts as all zeros, not as an identity, and keeps what a caller writes through the
// pointer.
__attribute__((weak)) s32* game_camera_matrix() {
    static s32 matrix[12];
    return matrix;
}
// Has storage of its own: writing the camera matrix does not update this one.
__attribute__((weak)) s32* game_camera_matrix_inverse() {
    static s32 matrix[12];
    return matrix;
}
__attribute__((weak)) void g3_clear_tables(u32) {}
__attribute__((weak)) void g3_default_state() {}
__attribute__((weak)) void g3_bg0_offset(u32, u32) {}
__attribute__((weak)) u32 g3_readiness_word(int) { return 1; }

// The reference stays valid for the whole run, and its zeroed state never changes here.
__attribute__((weak)) const HostTouchState& host_touch_state() {
    static const HostTouchState none = {};
    return none;
}

__attribute__((weak)) CommsTransport* comms_get_transport() { return nullptr; }
__attribute__((weak)) void comms_transport_open(CommsTransport*, u32) {}
__attribute__((weak)) void comms_session_step() {}
__attribute__((weak)) void comms_session_request_seat(u32) {}
// With no wireless firmware the word goes back as one with no handler, which the
// game's wireless layer survives.
__attribute__((weak)) void wm7_command(u32 word) { arm7_push(word | kPxiNoHandler); }
__attribute__((weak)) void wm7_turn() {}
__attribute__((weak)) void wm7_census() {}
__attribute__((weak)) bool wm_message_layout_ok() { return true; }
__attribute__((weak)) u32 wireless_mode_word() { return 0; }
// Returned by reference, so a role written by one caller is what the next one reads.
__attribute__((weak)) u8& session_role_byte() {
    static u8 role = 0;
    return role;
}

__attribute__((weak)) const DownloadPlayTables* download_play_tables() { return nullptr; }
// The argument is ignored: every request gets the same 28 zero bytes.
__attribute__((weak)) const u8* download_play_parameter_block(u32) {
    static const u8 block[28] = {};
    return block;
}
__attribute__((weak)) void download_play_record_bringup(const u8*, const FirmwareUserSettings&, bool) {}
__attribute__((weak)) u8& wireless_ready_byte() {
    static u8 ready = 0;
    return ready;
}
__attribute__((weak)) u32 download_play_guard_word() { return 0; }
__attribute__((weak)) const u8* download_play_published_bytes() {
    static const u8 bytes[4] = {};
    return bytes;
}
__attribute__((weak)) u32 download_play_name_pointer() { return 0; }
__attribute__((weak)) const u16* download_play_parent_parameters() {
    static const u16 words[3] = {};
    return words;
}
__attribute__((weak)) const u8* download_play_session_bytes() {
    static const u8 bytes[18] = {};
    return bytes;
}
__attribute__((weak)) void* game_wireless_record() { return nullptr; }
// Callers share this one record, so a tick stored through the pointer is still there on the next
// call.
__attribute__((weak)) TickRecord* wireless_record_start_tick() {
    static TickRecord record;
    return &record;
}

__attribute__((weak)) void port_rom_entry_ctors() {}
__attribute__((weak)) void relink_ov000() {}
__attribute__((weak)) void* cshim_Message_Next(void*) { return nullptr; }

// The cartridge's device table is not carried: every lookup falls to the
// separately hosted default row of the 8 KiB chip.
__attribute__((weak)) const BackupDeviceRow* data_020867bc() { return nullptr; }
// Goes with the null device table above: the size has to stay 0 as long as there are no rows to
// read.
__attribute__((weak)) u32 device_table_bytes() { return 0; }
// The row is mutable and shared, so a change made through the reference lasts for the rest of the
// run.
__attribute__((weak)) BackupDeviceRow& data_port_backup_device() {
    static BackupDeviceRow row = {kBackupChipType, kBackupChipSize, 0, 0, 0};
    return row;
}
__attribute__((weak)) u32& card_library_state_word() {
    static u32 word = 0;
    return word;
}
// Starts null, so it has to be set through the reference before it is followed.
__attribute__((weak)) P32<BackupDeviceRow>& data_020a8760() {
    static P32<BackupDeviceRow> pointer = nullptr;
    return pointer;
}
__attribute__((weak)) u32& data_020a8764() {
    static u32 word = 0;
    return word;
}
// Callers have eight bytes to write to; text stored here needs one of them for its terminator.
__attribute__((weak)) char* card_save_tag() {
    static char tag[8] = {};
    return tag;
}
__attribute__((weak)) u32& card_page_size_answer() {
    static u32 word = 0;
    return word;
}

namespace G2 {
__attribute__((weak)) u32 GetBG1ScrPtr() { return 0; }
}  // namespace G2
__attribute__((weak)) void bg1_font_copy(const void*, u32, u32) {}
__attribute__((weak)) void bg1_map_clear() {}
// Writes nothing and returns the entry it was given, so a caller that continues from the result
// stays at the same map position.
__attribute__((weak)) u16* map_put_textf(u16* entry, const char*, ...) { return entry; }
__attribute__((weak)) void vcall_slot6(void*) {}
__attribute__((weak)) const void* error_screen_font() { return nullptr; }
__attribute__((weak)) const void* error_screen_palette() { return nullptr; }
__attribute__((weak)) void error_screen_game_facts(ErrorScreenFacts* out) {
    *out = ErrorScreenFacts{};
    // Has to follow the reset above, which would otherwise overwrite the -1.
    out->level = -1;
}
__attribute__((weak)) void* halt_debug_object(int) { return nullptr; }

__attribute__((weak)) void game_soft_reset() {
    std::fprintf(stderr, "[boot_hw] the game asked for its soft reset; the relaunch is not built into this program yet, so the run ends here\n");
    // Flushed before the exit so that the reason is out before shutdown work begins.
    std::fflush(stderr);
    // Does not return to the caller. Exit handlers and static destructors still run, and status 0
    // reports a normal end to whatever started the process.
    std::exit(0);
}
// Ends the process in the same way as the soft reset, with a message of its own to tell the two
// apart.
__attribute__((weak)) void download_play_restart() {
    std::fprintf(stderr, "[boot_hw] the game asked for its download-play restart; the relaunch is not built into this program yet, so the run ends here\n");
    std::fflush(stderr);
    std::exit(0);
}
