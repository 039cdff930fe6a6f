// Stand-ins for the host input until it is built: the touch screen is never
// touched and no key word is built.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "seams/weak.h"

WEAK const HostTouchState& host_touch_state() {
    static const HostTouchState none = {};
    return none;
}
WEAK void host_input_step(FramePass&) {}
WEAK void key_words_build(FramePass&) {}
