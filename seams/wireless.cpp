// Stand-ins for the wireless layer until it is built (the firmware replacement,
// the wireless library's words and the game's wireless record): every command
// goes back unhandled, and the words, the record's start tick and the ready
// byte are host statics.

#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/ipc/boot2_ipc.h"
#include "hal/memory/memory_helper_services.h"
#include "seams/weak.h"

// With no wireless firmware the word goes back as one with no handler, which the
// game's wireless layer survives.
WEAK void wm7_command(u32 word) { arm7_push(word | kPxiNoHandler); }
WEAK void wm7_turn() {}
WEAK void wm7_census() {}
WEAK bool wm_message_layout_ok() { return true; }

WEAK u32& wm_state_word() {
    static u32 word = 0;
    return word;
}
WEAK u32* wm_work_record() {
    static u32 record[2] = {};
    return record;
}
WEAK u32 wireless_mode_word() { return 0; }
WEAK u8& session_role_byte() {
    static u8 role = 0;
    return role;
}

WEAK void* game_wireless_record() { return nullptr; }
WEAK TickRecord* wireless_record_start_tick() {
    static TickRecord record;
    return &record;
}
WEAK u8& wireless_ready_byte() {
    static u8 ready = 0;
    return ready;
}
WEAK u32& game_wireless_ready_word() {
    static u32 word = 0;
    return word;
}
