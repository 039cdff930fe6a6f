// Stand-ins for the download-play side of the wireless layer until it is
// built (the game's wireless record, its start tick and the ready bytes, which
// are host statics here) and for the game's own accessors of the wireless file
// system's context object.

#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/online/mp_frame_step.h"
#include "hal/online/wm_arm7.h"
#include "hal/memory/memory_helper_services.h"
#include "seams/weak.h"
#include "src/system/console_services.h"
#include "src/wireless/wireless_services.h"
#include "hal/rollback/rollback_services.h"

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

// The game's accessors are cartridge code this build does not host. The context
// accessor answers the object's own console address; where the request slot
// lies inside the object is the cartridge's to say, so its accessor answers no
// address, and the host version reports that and uses the object's base.
WEAK u32 cartridge_code::func_02065b94() { return kWm8ContextAddress; }
WEAK u32 cartridge_code::func_02065b88() { return 0; }

// No radio command queue in the image.
WEAK int radio_command_queue_ranges(ImageRange*, int) { return 0; }
