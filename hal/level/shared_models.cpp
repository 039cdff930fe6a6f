// The twelve shared models every level preloads and every level change
// releases: records of the game data's shared model table (its key
// "level.shared_models", which the game writes as it loads), loaded through the
// model entry (which takes a reference and reads the model file) and released
// through the handle (which frees the data with its last reference). A table
// the game's data does not provide loads nothing, and its handles read 0.
#include "hal/cartridge/load_file.h"
#include "hal/level/level_services.h"
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "src/stage/stage_services.h"

namespace {

SharedFilePtr* record(int index) {
    const DataTable<SharedFilePtr> table = data_table<SharedFilePtr>("level.shared_models");
    if (index < 0 || index >= kSharedModels || static_cast<u32>(index) >= table.count) return nullptr;
    return &table[static_cast<u32>(index)];
}

}  // namespace

bool shared_model_load(int index) {
    SharedFilePtr* file = record(index);
    if (!file) return false;
    model_loadfile(file);
    return file->data.get() != nullptr;
}

unsigned shared_model_handle(int index) {
    const SharedFilePtr* file = record(index);
    return file ? file->file_id : 0;
}

void shared_model_release(int index) {
    if (SharedFilePtr* file = record(index)) SharedFilePtr::Release(file);
}
