// Stand-ins until the HD textures, curved-surface smoothing, the graphics-card
// path and motion interpolation are built: all of them off.
#include "mods/packs/respack.h"
#include "render/render_setup.h"

__attribute__((weak)) void hdtex_init(int, const char*) {}
__attribute__((weak)) void hdtex_register_replacement(const TextureReplacement&) {}
__attribute__((weak)) void smooth_set_mode(int) {}
__attribute__((weak)) void renderer_read_env() {}
__attribute__((weak)) void smoothmotion_enable(int) {}
