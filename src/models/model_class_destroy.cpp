// The model classes' destructors as the framework tables call them, and where
// the blend animation's embedded animation lies.
#include "hosting/framework/framework_services.h"
#include "src/models/animation.h"

void model_free_object(void* object);

void* model_class_destroy(ModelTable table, Model* model, bool free) {
    switch (table) {
    case ModelTable::BlendModelAnim: BlendModelAnim::Destroy(static_cast<BlendModelAnim*>(model)); break;
    case ModelTable::ModelAnim:
    case ModelTable::ModelAnim2: ModelAnim::Destroy(static_cast<ModelAnim*>(model)); break;
    case ModelTable::ShadowModel: ShadowModel::Destroy(reinterpret_cast<ShadowModel*>(model)); break;
    case ModelTable::Model: Model::Destroy(model); break;
    case ModelTable::ModelBase:
        if (void* file = model->private_file.get()) model_free_object(file);
        model->private_file = nullptr;
        break;
    default: break;
    }
    if (free) model_free_object(model);
    return model;
}

u32 blend_anim_member_offset() { return u32(sizeof(Model)); }
