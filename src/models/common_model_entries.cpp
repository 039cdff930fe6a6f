// The three words of CommonModel's table as the level-common seats write it:
// the ModelBase destructor used through the cartridge-layout table, the
// deleting destructor and the set-file slot.
#include "hosting/framework/framework_services.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/models/model.h"

Model* cshim_ModelBase_DtorRomTable(Model* model) {
    if (model) model_class_destroy(ModelTable::ModelBase, model, false);
    return model;
}

// A common model owns only its private file (the model data is shared by
// file); the memory goes back to the game heap, as every deleting entry's.
Model* cshim_CommonModel_DeletingDtor(Model* model) {
    if (!model) return model;
    model_class_destroy(ModelTable::ModelBase, model, false);
    Memory::FreeToHeap(model, static_cast<Heap*>(Memory::game_heap()));
    return model;
}

s32 cshim_CommonModel_SetFile(Model* model, void* file, s32 fog, s32 polygon_id) {
    return reinterpret_cast<CommonModel*>(model)->DoSetFile(file, fog, polygon_id);
}
