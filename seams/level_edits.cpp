// Stand-ins for the mods' level edits until they are built: no level-edits file
// is loaded, so a mounted level keeps its stock objects.

#include "hosting/overlays/overlay_services.h"
#include "seams/weak.h"

WEAK void level_edits_apply(int, void*) {}
