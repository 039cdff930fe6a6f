// Stand-ins for the card library's work block and device table until the game's
// own data is hosted: host statics, and the default row of the 8 KiB chip.

#include "hal/boot/boot_services.h"
#include "qvo/backup/backup.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"

// The cartridge's device table is not carried: every lookup falls to the
// separately hosted default row of the 8 KiB chip.
WEAK const BackupDeviceRow* data_020867bc() { return nullptr; }
WEAK u32 device_table_bytes() { return 0; }
WEAK BackupDeviceRow& data_port_backup_device() {
    static BackupDeviceRow row = {kBackupChipType, kBackupChipSize, 0, 0, 0};
    return row;
}
WEAK u32& card_library_state_word() {
    static u32 word = 0;
    return word;
}
WEAK P32<BackupDeviceRow>& data_020a8760() {
    static P32<BackupDeviceRow> pointer = nullptr;
    return pointer;
}
WEAK u32& data_020a8764() {
    static u32 word = 0;
    return word;
}
WEAK char* card_save_tag() {
    static char tag[8] = {};
    return tag;
}
WEAK u32& card_page_size_answer() {
    static u32 word = 0;
    return word;
}

// The work block gets no first contents; the command table is not carried.
WEAK void card_library_work_init() {}
WEAK HostPointerSlots card_command_table_slots() { return {}; }
