// Stand-ins for the game window until it exists: no window opens, and there are
// no events to dispatch.

#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "seams/weak.h"

WEAK int dual_screen_layout() { return 0; }
WEAK void* window_create(int, void** surface, const char*, unsigned long* system_error) {
    if (surface) *surface = nullptr;
    if (system_error) *system_error = 0;
    return nullptr;
}
WEAK void window_retitle(void*, int, const char*) {}
WEAK void* scene_run_window() { return nullptr; }
WEAK void subscreen_setup(void*, int) {}
WEAK int picture_scale_factor() { return 1; }
WEAK void window_size_for_picture(int picture_w, int picture_h, int* window_w, int* window_h) {
    *window_w = picture_w * 2;
    *window_h = picture_h * 2;
}
WEAK void window_dispatch_events() {}
