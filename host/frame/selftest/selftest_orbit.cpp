// The self-test's orbit switch (VORNAX_SELFTEST_ORBIT). Alone in its unit: it
// reads the cartridge frame's count, which the rest of the scripted input
// does not need.
#include "hal/boot/cartridge_main.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/selftest/selftest.h"
#include "host/settings/env_switch.h"

// In the console's camera mode (its only caller), from frame 20: the camera key
// bit on every pass, or in the menu backdrop's child on every twelfth frame.
bool selftest_orbit() {
    static const bool on = switch_present("VORNAX_SELFTEST_ORBIT");
    static const bool backdrop = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    if (!on || !selftest_drives_input()) return false;
    const s32 frame = host_frame_count();
    return frame >= 20 && (!backdrop || frame % 12 == 0);
}
