// Stand-ins for the game data of the backup-state boot step until the game's
// own data is hosted: host statics with the game's start values, and a setter
// whose value goes nowhere.
#include "hal/ipc/backup_state.h"

__attribute__((weak)) u8& backup_state_flag() {
    static u8 flag = 1;
    return flag;
}
__attribute__((weak)) u32& backup_state_word() {
    static u32 word = 0;
    return word;
}
__attribute__((weak)) u8& backup_setting_stored() {
    static u8 stored = 0;
    return stored;
}
__attribute__((weak)) u8& backup_setting_current() {
    static u8 current = 0;
    return current;
}
__attribute__((weak)) void backup_setting_pass_on(u32) {}
