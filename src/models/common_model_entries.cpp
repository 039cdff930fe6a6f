// The destruction of a common model, and the shadow model's destroy and
// set-file words.
#include "hosting/framework/framework_services.h"
#include "hosting/seats/seat_services.h"
#include "src/models/model.h"

void CommonModel::Destroy() { model_class_destroy(ModelTable::ModelBase, reinterpret_cast<Model*>(this), false); }
