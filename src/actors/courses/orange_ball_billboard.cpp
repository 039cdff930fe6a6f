// The orange-ball billboard.
#include "src/actors/courses/orange_ball_billboard.h"

#include "hal/cartridge/load_file.h"
#include "hosting/models/model_seats.h"
#include "src/actors/courses/course_modules.h"

namespace {

// The model file, or null before the module's set-up.
SharedFilePtr* model_file() { return orange_ball_billboard_file(); }

}  // namespace

s32 daObjKb1Billboard_c::InitResources(daObjKb1Billboard_c* b) {
    SharedFilePtr* file = model_file();
    void* data = file ? SharedFilePtr::LoadBMD(file) : nullptr;
    if (!data) return 0;
    b->fileHeld = 1;
    ModelBase::SetFile(&b->model, data, 1, -1);
    if (!b->model.data.file) return 0;  // not set up: CleanupResources gives the file back
    // Turned by the yaw alone; the matrix stays as it is set here.
    Mtx43::LoadRotationY(&b->model.transform, b->rotation[1]);
    b->model.transform.m[3][0] = b->position.x >> 3;
    b->model.transform.m[3][1] = b->position.y >> 3;
    b->model.transform.m[3][2] = b->position.z >> 3;
    return 1;
}

s32 daObjKb1Billboard_c::CleanupResources(daObjKb1Billboard_c* b) {
    if (b->fileHeld && model_file()) SharedFilePtr::Release(model_file());
    b->fileHeld = 0;
    return 1;
}

s32 daObjKb1Billboard_c::Render(daObjKb1Billboard_c* b) {
    if (b->model.data.file) slot_call<model_slot::Render>(&b->model, static_cast<const fx32*>(nullptr));
    return 1;
}

s32 cshim_daObjKb1Billboard_c_InitResources(daObjKb1Billboard_c* self) {
    return daObjKb1Billboard_c::InitResources(self);
}
s32 cshim_daObjKb1Billboard_c_CleanupResources(daObjKb1Billboard_c* self) {
    return daObjKb1Billboard_c::CleanupResources(self);
}
s32 cshim_daObjKb1Billboard_c_Render(daObjKb1Billboard_c* self) { return daObjKb1Billboard_c::Render(self); }
Model* model_member(daObjKb1Billboard_c* self) { return &self->model; }
