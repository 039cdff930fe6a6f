// Stand-ins for the host input until it is built: no bindings are loaded, the
// touch screen is never touched, no key word is built, no capture waits for a
// key, the mouse is never captured and there is no pad thread to wake.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "render/window/window_services.h"
#include "seams/weak.h"

WEAK void bindings_init() {}
WEAK void host_keys_mark_held() {}
WEAK const HostTouchState& host_touch_state() {
    static const HostTouchState none = {};
    return none;
}
WEAK void host_input_step(FramePass&) {}
WEAK void key_words_build(FramePass&) {}
WEAK bool key_capture_waiting() { return false; }
WEAK void key_capture_store(int) {}
WEAK void mouse_capture_release() {}
WEAK void mouse_capture_reanchor() {}
WEAK void mouse_window_event(const SDL_Event&) {}
WEAK void pad_rescan_request() {}
