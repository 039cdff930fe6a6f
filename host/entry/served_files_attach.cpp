// Linked into the program itself: a static initialiser fills the cartridge
// file layer's hook slots with the served-file modifications (the palette and
// model hooks, then the stage geometry override in front of them).
#include "mods/served/asset_mods.h"

namespace {
struct ServedFilesAttach {
    ServedFilesAttach() { served_files_install(); }
} g_served_files_attach;
}  // namespace
