// What the actor probe reads of a model.
#include "hosting/seats/seat_services.h"
#include "src/models/model.h"

ModelProbeInfo model_probe_info(const Model* model) {
    ModelProbeInfo info{};
    info.file = model->data.file.get();
    info.transforms = model->data.matrices.get();
    for (int k = 0; k < 3; ++k) info.translation[k] = model->transform.m[3][k];
    return info;
}
