// A program built without build tables has no module data: these weak
// definitions are replaced by the generated ones of a table set.
#include "hosting/modules/level_overlay.h"
#include "hosting/modules/module_data.h"

__attribute__((weak)) ModuleDataSet module_data() { return {nullptr, 0}; }
__attribute__((weak)) LevelOverlayImages level_overlay_images() { return {nullptr, 0}; }
// Never reached with data: the loader refuses to start without tables.
__attribute__((weak)) void relink_ov002() {}
__attribute__((weak)) void relink_cross_module() {}
__attribute__((weak)) Ov0PathTable ov0_path_table() { return {nullptr, 0, nullptr, 0, 0}; }
__attribute__((weak)) void relink_ov000() {}
