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
#include "src/system/console_services.h"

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

// With no wireless file system nothing is ever pending: the parent's packet is
// the idle one (kind 1, every child in the mask, one zero byte), composed when
// it fits.
WEAK u32 WFS_BuildParentPacket(void* buffer, s32 size) {
    if (buffer != nullptr && size >= 4) {
        u8* p = static_cast<u8*>(buffer);
        p[0] = 1;
        p[1] = 0xFE;
        p[2] = 0xFF;
        p[3] = 0;
    }
    return 4;
}
