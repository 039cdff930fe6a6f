// A model drawn at an alpha, and the culling bits of a mirrored draw.
#include "src/models/bmd.h"
#include "src/models/model.h"

namespace {
constexpr u32 kFrontFaces = 0x80, kBackFaces = 0x40;
}  // namespace

// A mirrored draw turns every triangle's winding round, so the bits that keep
// front and back faces change places; a second swap puts them back as they
// were, whatever the model had.
void model_cull_mirrored(Model* model, bool) {
    if (!model || !model->data.materials || !model->data.file) return;
    const u32 n = bmd_header(model->data.file.get())->material_count;
    for (u32 i = 0; i < n; ++i) {
        u32& w = model->data.materials[i].polygon_attr;
        const u32 front = w & kFrontFaces, back = w & kBackFaces;
        w = (w & ~(kFrontFaces | kBackFaces)) | (front ? kBackFaces : 0) | (back ? kFrontFaces : 0);
    }
}

void model_render_alpha(Model* model, const fx32* scale, u8 alpha) {
    if (!model) return;
    Model::SetAlpha(&model->data, alpha);
    Model::Render(model, scale);
}
