// Stand-ins until the window and presentation exist: no window opens.
#include "render/window/window.h"

__attribute__((weak)) int dual_screen_layout() { return 0; }
__attribute__((weak)) void* window_create(int, void** surface, const char*, unsigned long* system_error) {
    if (surface) *surface = nullptr;
    if (system_error) *system_error = 0;
    return nullptr;
}
__attribute__((weak)) void window_retitle(void*, int, const char*) {}
__attribute__((weak)) void* scene_run_window() { return nullptr; }
__attribute__((weak)) void subscreen_setup(void*, int) {}
__attribute__((weak)) int picture_scale_factor() { return 1; }
__attribute__((weak)) void window_size_for_picture(int picture_w, int picture_h, int* window_w, int* window_h) {
    *window_w = picture_w * 2;
    *window_h = picture_h * 2;
}
__attribute__((weak)) void bindings_init() {}
__attribute__((weak)) void picture_hand_off_context(void*, void*) {}
