// The render of a scene frame: the 3D picture is cleared and drawn, the title's
// sprite-table tail is held at zero when asked, engine A is composed over the
// 3D picture and the sub screen is presented beside it. With the run's trace
// flag each stage is announced before it runs, so that a frame that stops in
// one of them names it.
#include <cstdio>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/level/title_probes.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/twod.h"
#include "host/frame/world/world_render.h"

void scene_render_frame(bool trace, int frame) {
    auto* picture = static_cast<u32*>(host_picture());
    if (!picture) return;
    if (trace) std::fprintf(stderr, "[scene-trace] f%d clear\n", frame);
    if (trace) std::fprintf(stderr, "[scene-trace] f%d gx_render\n", frame);
    raster_clear_and_render_frame(picture);
    sprite_tail_hold();
    if (trace) std::fprintf(stderr, "[scene-trace] f%d composite\n", frame);
    enga_compose_frame(picture);
    if (trace) std::fprintf(stderr, "[scene-trace] f%d sub_present\n", frame);
    subscreen_scene_present(picture, picture_width, picture_height);
}
