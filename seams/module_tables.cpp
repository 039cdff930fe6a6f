// The module data of a program built without build tables: there is none. A
// table set's generated module data units give the real ones (a set gives the
// relinks of the modules it holds, so these answer for the others).

#include "hosting/modules/level_overlay.h"
#include "hosting/modules/module_data.h"
#include "seams/weak.h"

WEAK ModuleDataSet module_data() { return {nullptr, 0}; }
WEAK LevelOverlayImages level_overlay_images() { return {nullptr, 0}; }
WEAK Ov0PathTable ov0_path_table() { return {nullptr, 0, nullptr, 0, 0}; }
// Never reached with data: the loader refuses to start without tables.
WEAK void relink_ov000() {}
WEAK void relink_ov002() {}
WEAK void relink_cross_module() {}
