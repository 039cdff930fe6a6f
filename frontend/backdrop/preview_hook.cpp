// What the player reads of the backdrop child every frame: the preview hook
// word (set by the child's start) and whether the child runs the game's own
// staff roll. They live apart from the child and its pose, so that a program
// with a player does not take in the pose code and the stage it reads.
#include <mutex>

#include "frontend/backdrop/backdrop.h"
#include "host/settings/env_switch.h"

namespace {

BackdropPreviewHook g_hook = nullptr;

}  // namespace

BackdropPreviewHook backdrop_preview_hook_get() { return g_hook; }
void backdrop_preview_hook_set(BackdropPreviewHook hook) { g_hook = hook; }

bool backdrop_native_staff_roll() {
    static std::once_flag once;
    static bool native = false;
    std::call_once(once, [] {
        native = switch_present("VORNAX_MENU_BACKDROP_CHILD") && switch_present("VORNAX_MENU_NATIVE_STAFF_ROLL");
    });
    return native;
}
