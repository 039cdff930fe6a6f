// The title's camera set-ups: the item camera's reset and the orbit, view and
// projection that follow every preset.
#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/camera.h"
#include "src/title/screens.h"

namespace title {

namespace TitleCameras {

void Apply(TitleCamera* c) {
    if (!c) return;
    c->Orbit();
    Mtx43::LookAt(&c->eye, &c->up, &c->target, false, &c->view);
    const u32 left = c->viewport[0], right = c->viewport[1], top = c->viewport[2], bottom = c->viewport[3];
    const u32 y1 = bottom <= 191 ? 191 - bottom : 0, y2 = top <= 191 ? 191 - top : 0;
    io_write(g3reg::VIEWPORT, left | y1 << 8 | right << 16 | y2 << 24, 4);
    G3::Perspective(sin_of(c->half_fov), cos_of(c->half_fov), c->Aspect(), c->near_distance,
                    c->far_distance, c->scale, true, c->projection);
    io_write(g3reg::MTX_STORE, 0, 4);
}

void ResetItemCamera() {
    TitleCamera* c = title_engine_camera(1);
    if (!c) return;
    c->Init();
    c->distance = 0x8000;
    c->half_fov = 1242;
    c->scale = 4795;
    Apply(c);
}

}  // namespace TitleCameras

}  // namespace title
