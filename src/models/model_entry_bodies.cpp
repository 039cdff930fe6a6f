// The C entries' model bodies: the cylinder shadow's set-up, whether a model
// holds a file and the alpha of its materials.
#include "hal/cartridge/load_file.h"
#include "hosting/entries/entries_services.h"
#include "hosting/models/model_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"

void shadow_model_init_cylinder(void* shadow_model) {
    static_cast<ShadowModel*>(shadow_model)->InitCylinder();
}

void model_set_alpha(void* model, u32 alpha) { Model::SetAlpha(&static_cast<Model*>(model)->data, alpha); }

bool model_has_file(const void* model) {
    const auto* base = static_cast<const ModelBase*>(model);
    if (base->seat == image_model_table(ModelTable::ShadowModel).address()) return static_cast<const ShadowModel*>(model)->shared;
    return static_cast<const Model*>(model)->data.file;
}

// The C entries' animation load: SharedFilePtr::LoadBCA.
void* shared_file_load_bca(SharedFilePtr* file) { return SharedFilePtr::LoadBCA(file); }
