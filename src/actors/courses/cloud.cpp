// The cloud.
#include "src/actors/courses/cloud.h"

#include "src/actors/courses/placed_model.h"

// Holds one model file from set-up to clean-up and, each frame, ranks this cloud among the others
// by distance to set its polygon id.
s32 daObjKumo_c::InitResources() {
    return placed_model_set_up(this, &model, &fileHeld, UnitModule<daObjKumo_c_row>::file(0), 1, 2);
}

s32 daObjKumo_c::CleanupResources() {
    placed_model_release(&fileHeld, UnitModule<daObjKumo_c_row>::file(0));
    return 1;
}

s32 daObjKumo_c::Behavior() {
    const Vec3* point = &cameraPosition;
    const fx32 own = Vec3::Dist(point, &position);
    u32 rank = 1;
    for (dActor_c* other = dActor_c::FindWithActorId(kProfileCloud, nullptr); other;
         other = dActor_c::FindWithActorId(kProfileCloud, other))
        if (other != this && Vec3::Dist(point, &other->position) < own) ++rank;
    // With one nearer cloud the rank is 2 and the id 2 + 3 - 1 = 4.
    if (model.data.file) Model::SetPolygonId(&model.data, rank + kCloudFirstPolygonId - 1);
    return 1;
}

