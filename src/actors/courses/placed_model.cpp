/*
 * Loads one model file and poses the model once; the held byte, set only after a successful load,
 * tells the later release whether a file is owed.
 */
#include "src/actors/courses/placed_model.h"

#include "hal/cartridge/load_file.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/models/model.h"

s32 placed_model_set_up(const dActor_c* object, Model* model, u8* held, SharedFilePtr* file, s32 fog,
                        s32 polygon_id) {
    void* data = file ? SharedFilePtr::LoadBMD(file) : nullptr;
    if (!data) return 0;
    *held = 1;
    ModelBase::SetFile(model, data, fog, polygon_id);
    if (!model->data.file) return 0;  // not set up: CleanupResources gives the file back
    Mtx43::LoadRotationY(&model->transform, object->rotation[1]);
    // The shift rounds down: 8000 gives 1000, -1 stays -1.
    model->transform.m[3][0] = object->position.x >> 3;
    model->transform.m[3][1] = object->position.y >> 3;
    model->transform.m[3][2] = object->position.z >> 3;
    return 1;
}

void placed_model_release(u8* held, SharedFilePtr* file) {
    // A repeated call finds 0 and releases nothing.
    if (*held && file) SharedFilePtr::Release(file);
    *held = 0;
}
