// The host bodies of CommonModel's three-word table: the ModelBase destructor
// as the cartridge-layout table reaches it, CommonModel's deleting destructor
// and its set-file slot. A CommonModel draws shared per-file data that the
// file's table owns, so destroying one gives back only its own file, when it
// holds one, and (deleting form) its storage.

#include "hosting/seats/level_common_entries.h"
#include "src/framework/heap.h"
#include "src/models/model.h"

namespace {

void base_destroy(ModelBase* model) {
    if (void* file = model->private_file.get()) Deallocate(file);
    model->private_file = nullptr;
}

}  // namespace

Model* cshim_ModelBase_DtorRomTable(Model* model) {
    base_destroy(model);
    return model;
}

Model* cshim_CommonModel_DeletingDtor(Model* model) {
    base_destroy(model);
    Deallocate(model);
    return model;
}

void cshim_CommonModel_SetFile(Model* model, void* file, s32 fog, s32 polygon_id) {
    CommonModel::DoSetFile(reinterpret_cast<CommonModel*>(model), file, fog, polygon_id);
}
