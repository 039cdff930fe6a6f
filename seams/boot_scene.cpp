// Stand-in for the download-play scene's link until it is built: a sync
// arrives at once.

#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK bool VsSyncArrived() { return true; }
