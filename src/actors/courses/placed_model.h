// The one model of a course object that stands where it was spawned: loaded
// from its module's model file when the object starts, placed once at the
// object's position and turned by its spawn yaw, and its file given back when
// the object stops (the cloud and the orange-ball billboard). Game thread
// only.
#pragma once

#include "hosting/types.h"
#include "src/framework/hosting_row.h"

struct dActor_c;
struct Model;
struct SharedFilePtr;

// Loads `file` (null before the module's set-up) and sets it on `model` with
// `fog` and `polygon_id`, noting in `held` that the object holds the file;
// then the model's matrix: the rotation about y by the object's yaw, the
// translation its position in the model's units (position >> 3). 0 when there
// is no file, it does not load or the model is not set up; a file that loaded
// stays held, for the object's CleanupResources to give back.
s32 placed_model_set_up(const dActor_c* object, Model* model, u8* held, SharedFilePtr* file, s32 fog,
                        s32 polygon_id);
// Gives `file` back when the object holds it; the object holds it no more.
void placed_model_release(u8* held, SharedFilePtr* file);

// The row such a class starts from: an actor whose one member is the model,
// which the actor probe reports.
template <class C> struct PlacedModelRow : UnitRow {
    using cls = C;
    using base = ActorRoot;
    using members = Members<&C::model>;
    static constexpr auto probe_model = &C::model;
};
