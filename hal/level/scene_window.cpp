// The window of the scene runs: opened by the first windowed run and kept for
// the process, so that a later run and the level path reuse it.
#include "hal/level/scene_boot.h"

void*& scene_window_slot() {
    static void* window = nullptr;
    return window;
}
void scene_run_window_set(void* window) { scene_window_slot() = window; }
