// The title screen's presets of the main camera: its defaults restored, then
// distance, target height and half field of view by preset (and face).
#include "src/title/camera.h"
#include "src/title/engine_record.h"
#include "src/title/screens.h"

namespace title {

namespace {
constexpr u16 degrees(u32 d) { return static_cast<u16>(d * 65536 / 360); }
}  // namespace

void TitleCamera::Preset(s32 preset) {
    TitleEngineRecord* e = title_engine();
    TitleCamera* c = title_engine_camera(0);
    if (!c) return;
    c->Init();
    const u32 face = e ? e->face.index : 0;
    switch (preset) {
    case 1:
    case 4:
        if (preset == 1 && face == 1) {
            c->distance = 0x28000;
            c->target.y = -2000;
            c->half_fov = degrees(18);
        } else {
            c->distance = 0x1E000;
            c->target.y = -1000;
            c->half_fov = degrees(15);
        }
        break;
    case 2: c->distance = 40960; break;
    case 3:
        c->distance = 20480;
        c->half_fov = degrees(20);
        break;
    default: break;
    }
    TitleCameras::Apply(c);
    if (e) e->camera_preset = static_cast<u32>(preset);
}

}  // namespace title
