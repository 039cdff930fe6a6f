// The key capture of the debug menu's rebind and the pad layout learning: the
// game window stores the key pressed while one of them waits.
#include "platform/keycodes.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/pad_learn.h"

namespace {
int g_captured = 0;
bool g_learning = false;
}  // namespace

bool key_capture_waiting() { return run_capture_armed() || g_learning; }

void key_capture_store(int scancode) {
    int vk = keycode_scancode_to_vk(scancode);
    if (vk) g_captured = vk;
}

int key_capture_take() {
    int vk = g_captured;
    g_captured = 0;
    return vk;
}

bool pad_layout_learning_active() { return g_learning; }
void pad_layout_learning_set(bool on) { g_learning = on; }
