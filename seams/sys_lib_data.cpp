// Stand-ins for the wireless library's words until the game's own data is
// hosted: a host static state word and a zeroed work record.
#include "hal/cartridge/sys_lib.h"

__attribute__((weak)) u32& wm_state_word() {
    static u32 word = 0;
    return word;
}
__attribute__((weak)) u32* wm_work_record() {
    static u32 record[2] = {};
    return record;
}
