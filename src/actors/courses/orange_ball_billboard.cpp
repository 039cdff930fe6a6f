// The orange-ball billboard.
#include "src/actors/courses/orange_ball_billboard.h"

#include "hosting/models/model_seats.h"
#include "src/actors/courses/placed_model.h"

// Turned by the yaw alone; the matrix stays as it is set here.
s32 daObjKb1Billboard_c::InitResources() {
    return placed_model_set_up(this, &model, &fileHeld, UnitModule<daObjKb1Billboard_c_row>::file(0), 1, -1);
}

s32 daObjKb1Billboard_c::CleanupResources() {
    placed_model_release(&fileHeld, UnitModule<daObjKb1Billboard_c_row>::file(0));
    return 1;
}

s32 daObjKb1Billboard_c::Render() {
    if (model.data.file) slot_call<model_slot::Render>(&model, static_cast<const fx32*>(nullptr));
    return 1;
}

