// The face's part of the title frames: the face model and its two part
// figures stepped with the main camera, the face scaled by its zoom and drawn,
// and the three face billboards drawn for the item camera.
#include "src/title/camera.h"
#include "src/title/engine_record.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/title_display_services.h"

namespace title {

namespace TitleScreen {

void FaceFrame() {
    TitleEngineRecord* e = title_engine();
    if (!e || !e->face.loaded) return;
    TitleCamera* camera = e->cameras[0];
    const Matrix4x3* view = camera ? &camera->view : nullptr;
    ModelInstance* face = e->face.model;
    if (face) {
        const fx32 s = 256 + e->face.zoom * 15 / 16;
        face->scale = Vec3{s, s, s};
        ModelInstance::Update(face, view);
    }
    for (auto& f : e->face.figures)
        if (f) f->Update(face, view);
    if (face) ModelInstance::Draw(face);
    for (auto& f : e->face.figures)
        if (f && f->instance) ModelInstance::Draw(f->instance);
}

void DrawFaceBillboards() {
    TitleEngineRecord* e = title_engine();
    if (!e || !e->face.loaded) return;
    for (auto& b : e->face.billboards)
        if (b) Billboard::Draw(b);
}

}  // namespace TitleScreen

}  // namespace title
