#include "frontend/backdrop/backdrop.h"

#include "host/settings/env_switch.h"

namespace {
BackdropPreviewHook g_hook = nullptr;

// The backdrop child's own placement runs here once the front end draws it.
void backdrop_preview_hook(void*, int) {}
}  // namespace

bool backdrop_native_staff_roll() {
    return switch_present("VORNAX_MENU_BACKDROP_CHILD") && switch_present("VORNAX_MENU_NATIVE_STAFF_ROLL");
}

void backdrop_preview_hook_install() { g_hook = backdrop_preview_hook; }

BackdropPreviewHook backdrop_preview_hook_get() { return g_hook; }
