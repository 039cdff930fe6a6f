// ShadowModel::RenderAll: the frame's shadows, each drawn twice through the
// shadow model's shared data (a mask pass, then the draw pass), after which
// the list is closed for the frame.
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/stage/stage_services.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kRaise = 2 * kOne;
constexpr u32 kShadowPolygonMode = 3u << 4;
constexpr u32 kMaskPass = 0, kDrawPass = 1;

// Every material of the shadow's data in shadow mode with polygon id `id`
// and the entry's alpha.
void shadow_pass(ModelData* data, u32 id, u32 alpha) {
    Model::OrAllMaterialFlags(data, kShadowPolygonMode);
    Model::SetAlpha(data, alpha);
    Model::SetPolygonId(data, id);
}

}  // namespace

void ShadowModel::RenderAll() {
    static constexpr fx32 kUnit[3] = {kOne, kOne, kOne};
    for (ShadowModel* s = shadow_list_head(); s; s = s->next.get()) {
        ModelData* data = s->shared.get();
        const Matrix4x3* at = s->matrix.get();
        if (!data || !data->file || !at) continue;
        // The entry's scale, its matrix, 2.0 higher, seen by the camera.
        Matrix4x3 scale, placed, seen;
        Mtx43::LoadScale(&scale, fx32(s->params[0]), fx32(s->params[1]), fx32(s->params[2]));
        Mtx43::Multiply(&scale, at, &placed);
        placed.m[3][1] = fx32(u32(placed.m[3][1]) + u32(kRaise));
        Mtx43::Multiply(&placed, model_camera_matrix(), &seen);
        const u32 alpha = s->params[3];
        shadow_pass(data, kMaskPass, alpha);
        ModelBase::DrawShapes(data, &seen, kUnit);
        shadow_pass(data, kDrawPass, alpha);
        ModelBase::DrawShapes(data, &seen, kUnit);
    }
    shadow_list_locked() = true;
}

void shadow_models_render_all() { ShadowModel::RenderAll(); }
