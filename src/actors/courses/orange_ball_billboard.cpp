// The orange-ball billboard.
#include "src/actors/courses/orange_ball_billboard.h"

#include "hosting/models/model_seats.h"
#include "src/actors/courses/placed_model.h"

// Turned by the yaw alone; the matrix stays as it is set here.
s32 daObjKb1Billboard_c::InitResources(daObjKb1Billboard_c* b) {
    return placed_model_set_up(b, &b->model, &b->fileHeld, UnitModule<daObjKb1Billboard_c_row>::file(0), 1, -1);
}

s32 daObjKb1Billboard_c::CleanupResources(daObjKb1Billboard_c* b) {
    placed_model_release(&b->fileHeld, UnitModule<daObjKb1Billboard_c_row>::file(0));
    return 1;
}

s32 daObjKb1Billboard_c::Render(daObjKb1Billboard_c* b) {
    if (b->model.data.file) slot_call<model_slot::Render>(&b->model, static_cast<const fx32*>(nullptr));
    return 1;
}

