// The cloud.
#include "src/actors/courses/cloud.h"

#include "src/actors/courses/placed_model.h"

s32 daObjKumo_c::InitResources(daObjKumo_c* c) {
    return placed_model_set_up(c, &c->model, &c->fileHeld, UnitModule<daObjKumo_c_row>::file(0), 1, 2);
}

s32 daObjKumo_c::CleanupResources(daObjKumo_c* c) {
    placed_model_release(&c->fileHeld, UnitModule<daObjKumo_c_row>::file(0));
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

