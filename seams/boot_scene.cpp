// Stand-ins for the game data the boot scene's screens read until it is
// hosted: no start-up picture, no dialog characters, no button rectangles.

#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK bool boot_startup_picture(BootPicture*) { return false; }
WEAK u32 boot_dialog_characters_file(u8) { return 0; }
WEAK bool boot_dialog_button_origins(u32[2]) { return false; }

// The download-play scene's neighbours: the archives do nothing, a sync
// arrives at once, and the game's data holds none of the scene's graphics.
WEAK void download_play_archives_load() {}
WEAK void VsRequestSync() {}
WEAK bool VsSyncArrived() { return true; }
WEAK bool download_play_graphics(DownloadPlayGraphics*) { return false; }
