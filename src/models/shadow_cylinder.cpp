// The shared cylinder shadow's model: the game data's record of its file,
// loaded and installed as the file every ShadowModel::InitCylinder sets, and
// released again.
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "src/files/shared_file.h"
#include "src/models/model.h"

namespace {

SharedFilePtr* shadow_record() { return data_binding<SharedFilePtr>("shadow.model_file"); }

}  // namespace

bool shadow_cylinder_load() {
    SharedFilePtr* file = shadow_record();
    if (!file) return false;
    if (!file->data) model_loadfile(file);
    shadow_cylinder_file() = file->data.get();
    return file->data.get() != nullptr;
}

void shadow_cylinder_release() {
    shadow_cylinder_file() = nullptr;
    SharedFilePtr* file = shadow_record();
    if (file && file->data) SharedFilePtr::Release(file);
}
