// The cloud.
#include "src/actors/courses/cloud.h"

#include "hal/cartridge/load_file.h"
#include "src/actors/courses/course_modules.h"

s32 daObjKumo_c::InitResources(daObjKumo_c* c) {
    SharedFilePtr* file = cloud_model_file();
    void* data = file ? SharedFilePtr::LoadBMD(file) : nullptr;
    if (!data) return 0;
    c->fileHeld = 1;
    ModelBase::SetFile(&c->model, data, 1, 2);
    if (!c->model.data.file) return 0;  // not set up: CleanupResources gives the file back
    Mtx43::LoadRotationY(&c->model.transform, c->rotation[1]);
    c->model.transform.m[3][0] = c->position.x >> 3;
    c->model.transform.m[3][1] = c->position.y >> 3;
    c->model.transform.m[3][2] = c->position.z >> 3;
    return 1;
}

s32 daObjKumo_c::CleanupResources(daObjKumo_c* c) {
    if (c->fileHeld && cloud_model_file()) SharedFilePtr::Release(cloud_model_file());
    c->fileHeld = 0;
    return 1;
}

s32 daObjKumo_c::Behavior(daObjKumo_c* c) {
    const Vec3* point = &c->cameraPosition;
    const fx32 own = Vec3::Dist(point, &c->position);
    u32 rank = 1;
    for (dActor_c* other = dActor_c::FindWithActorId(kProfileCloud, nullptr); other;
         other = dActor_c::FindWithActorId(kProfileCloud, other))
        if (other != c && Vec3::Dist(point, &other->position) < own) ++rank;
    if (c->model.data.file) Model::SetPolygonId(&c->model.data, rank + kCloudFirstPolygonId - 1);
    return 1;
}

s32 cshim_daObjKumo_c_InitResources(daObjKumo_c* self) { return daObjKumo_c::InitResources(self); }
s32 cshim_daObjKumo_c_CleanupResources(daObjKumo_c* self) { return daObjKumo_c::CleanupResources(self); }
s32 cshim_daObjKumo_c_Behavior(daObjKumo_c* self) { return daObjKumo_c::Behavior(self); }
Model* model_member(daObjKumo_c* self) { return &self->model; }
