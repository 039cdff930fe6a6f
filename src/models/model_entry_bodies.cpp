// The C entries' model bodies: the cylinder shadow's set-up, whether a model
// holds a file, its material count and the alpha of one material.
#include "hosting/entries/entries_services.h"
#include "hosting/models/model_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"

void shadow_model_init_cylinder(void* shadow_model) {
    ShadowModel::InitCylinder(static_cast<ShadowModel*>(shadow_model));
}

bool model_has_file(const void* model) {
    const auto* base = static_cast<const ModelBase*>(model);
    if (base->seat == image_model_table(ModelTable::ShadowModel).address()) return static_cast<const ShadowModel*>(model)->shared;
    return static_cast<const Model*>(model)->data.file;
}

u32 model_material_count(const void* model) {
    const Model* m = static_cast<const Model*>(model);
    return m->data.file ? bmd_header(m->data.file.get())->material_count : 0;
}

void cshim_Material_SetAlpha(void* model, u32 material, u32 alpha) {
    Model* m = static_cast<Model*>(model);
    if (material >= model_material_count(model)) return;
    u32& w = m->data.materials[material].polygon_attr;
    w = (w & ~0x001F0000u) | ((alpha & 31) << 16);
}
