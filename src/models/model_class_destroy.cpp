// The model classes' destructors as the framework tables call them (and
// CommonModel's two, as its own table holds them), and where the blend
// animation's embedded animation lies.
#include "hosting/framework/framework_services.h"
#include "hosting/seats/seat_services.h"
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

// A common model owns only its private file (the model data is shared by
// file); the deleting form gives the memory back to the game heap, as every
// deleting entry's.
Model* CommonModel::DestroyBase(Model* model) {
    if (model) model_class_destroy(ModelTable::ModelBase, model, false);
    return model;
}

Model* CommonModel::DestroyAndFree(Model* model) {
    if (!model) return model;
    model_class_destroy(ModelTable::ModelBase, model, false);
    Memory::FreeToHeap(model, static_cast<Heap*>(Memory::game_heap()));
    return model;
}

u32 blend_anim_member_offset() { return u32(sizeof(Model)); }
