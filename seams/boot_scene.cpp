// Stand-ins for what the boot scene uses of services not built yet: the
// start-up picture, the message bank, the erase dialog's graphics and its
// buttons draw nothing.

#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK void boot_startup_picture_load() {}
WEAK void boot_message_bank_load(u32) {}
WEAK void boot_dialog_graphics_load() {}
WEAK void boot_dialog_buttons(int, int) {}

// The download-play scene's neighbours: the
// scene's sprites, the archives do nothing, a sync arrives at once, and no owner record is published.
WEAK void download_play_sprites_load() {}
WEAK void download_play_language_sprites_load() {}
WEAK void download_play_archives_load() {}
WEAK void VsRequestSync() {}
WEAK bool VsSyncArrived() { return true; }
WEAK void download_play_owner_publish(void*) {}
