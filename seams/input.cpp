// Stand-ins for the host input until it is built: the touch screen is never
// touched, no key word is built and the mouse is never captured.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "render/window/window_services.h"
#include "seams/weak.h"

WEAK const HostTouchState& host_touch_state() {
    static const HostTouchState none = {};
    return none;
}
WEAK void host_input_step(FramePass&) {}
WEAK void key_words_build(FramePass&) {}
WEAK void mouse_capture_release() {}
WEAK void mouse_capture_reanchor() {}
WEAK void mouse_window_event(const SDL_Event&) {}
