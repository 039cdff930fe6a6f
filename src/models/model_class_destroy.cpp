// The model classes' destructors as the framework tables call them, and where
// the blend animation's embedded animation lies.
#include "hosting/framework/framework_services.h"
#include "src/models/animation.h"

// Runs the destructor body chosen by the table value on a model, frees the memory if asked and
// hands the pointer back. The table value must match the object's real class, since the casts
// check nothing.
void model_free_object(void* object);

void* model_class_destroy(ModelTable table, Model* model, bool free) {
    switch (table) {
    case ModelTable::BlendModelAnim: static_cast<BlendModelAnim*>(model)->Destroy(); break;
    case ModelTable::ModelAnim:
    case ModelTable::ModelAnim2: static_cast<ModelAnim*>(model)->ModelAnim::Destroy(); break;
    case ModelTable::ShadowModel: reinterpret_cast<ShadowModel*>(model)->Destroy(); break;
    case ModelTable::Model: model->Model::Destroy(); break;
    case ModelTable::ModelBase:
        if (void* file = model->private_file.get()) model_free_object(file);
        model->private_file = nullptr;
        break;
    default: break;
    }
    // Comes last because the bodies above still read the object; after it the returned pointer is
    // only an address.
    if (free) model_free_object(model);
    return model;
}

u32 blend_anim_member_offset() { return u32(sizeof(Model)); }
