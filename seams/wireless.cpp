// Stand-ins for the download-play side of the wireless layer until it is
// built (the game's wireless record, its start tick and the ready bytes, which
// are host statics here), for the wireless file system's parent packet and for
// the game's own accessors of the file system's context object.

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

// With no wireless file system there is nothing to start, and no traffic to
// start or stop.
WEAK void wfs_start(int, u8, WfsReadyCallback, WfsAllocator, void*) {}
WEAK void wfs_mp_started() {}
WEAK void wfs_stop() {}

// The game's accessors are cartridge code this build does not host. The context
// accessor answers the object's own console address; where the request slot
// lies inside the object is the cartridge's to say, so its accessor answers no
// address, and the host version reports that and uses the object's base.
WEAK u32 cartridge_code::func_02065b94() { return kWm8ContextAddress; }
WEAK u32 cartridge_code::func_02065b88() { return 0; }

// No radio command queue in the image.
WEAK int radio_command_queue_ranges(ImageRange*, int) { return 0; }
