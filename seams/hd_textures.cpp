// Stand-ins for the HD textures until they are built: none is indexed, dumped
// or loaded.

#include "render/gx/gx_services.h"
#include "render/render_setup.h"
#include "seams/weak.h"

WEAK void hdtex_init(int, const char*) {}
WEAK void hdtex_register_replacement(const TextureReplacement&) {}
WEAK bool hdtex_active() { return false; }
WEAK u64 hdtex_texture_key(u32, u32) { return 0; }
WEAK void hdtex_dump(u64, int, int, const u32*) {}
WEAK int hdtex_load(u64, int, int, std::vector<u32>*) { return 0; }
