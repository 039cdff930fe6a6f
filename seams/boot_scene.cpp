// Stand-ins for the download-play scene's neighbours until they are built: the
// archives do nothing and a sync arrives at once.

#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK void download_play_archives_load() {}
WEAK bool VsSyncArrived() { return true; }
