// frontend/backdrop: the menu backdrop child process. Calls host/settings.
//
// The menu backdrop child: the same program, started by the front end to draw
// a live picture behind its menu.
#pragma once

// True when this process is the backdrop child and VORNAX_MENU_NATIVE_STAFF_ROLL is set.
bool backdrop_native_staff_roll();
// Installs the preview hook that the player's per-frame behaviour calls before
// (1) and after (0) its own step.
void backdrop_preview_hook_install();
// The installed hook, or null.
using BackdropPreviewHook = void (*)(void* player, int before);
BackdropPreviewHook backdrop_preview_hook_get();
