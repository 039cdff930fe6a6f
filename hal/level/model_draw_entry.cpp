// The C entry the wipe faders draw their mesh through: ModelBase::DrawShapes on
// the model's data. Alone in its unit, so that a test of the faders can stand in
// for it.
#include "src/fader/fader_services.h"
#include "src/models/model.h"

void cshim_ModelBase_DrawShapes(Model* model, const Matrix4x3* matrix, const Vec3* scale) {
    if (!model) return;
    ModelBase::DrawShapes(&model->data, matrix, scale ? &scale->x : nullptr);
}
