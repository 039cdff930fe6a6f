// Stand-ins until the picture geometry and the raster options are built: the
// picture keeps the console's classic size.
#include "mods/respack.h"
#include "render/picture_geometry.h"
#include "render/render_setup.h"

__attribute__((weak)) int picture_width = 512;
__attribute__((weak)) int picture_height = 384;
__attribute__((weak)) void render_set_scale_and_aspect(double, int) {}
__attribute__((weak)) int ppu_get_render_scale() { return 0; }
__attribute__((weak)) int render_picture_width() { return 512; }
__attribute__((weak)) int render_picture_height() { return 384; }

__attribute__((weak)) void hdtex_init(int, const char*) {}
__attribute__((weak)) void hdtex_register_replacement(const TextureReplacement&) {}
__attribute__((weak)) void smooth_set_mode(int) {}
__attribute__((weak)) void raster_set_edge_smoothing(int) {}
__attribute__((weak)) void renderer_read_env() {}
__attribute__((weak)) void smoothmotion_enable(int) {}
