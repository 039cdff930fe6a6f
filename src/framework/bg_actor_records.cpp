// The solid actors' shared set-up from a file record and its release.
#include "src/actors/common/mesh_rider.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"

namespace {
constexpr fx32 kTenth = 409;  // 0.1: the collision file is held at ten times the model's size
}  // namespace

s32 dBgActor_c::InitCollisionFromFile(dBgActor_c* a, const BgActorFiles* f, u16 spin) {
    if (!f || !f->model || !f->kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(f->model.get());
    if (!data) return 0;
    reinterpret_cast<Model*>(a->model)->Model::DoSetFile(data, 1, -1);
    u8 held = 1;
    UpdateModelMatrix(a);
    UpdateClsnTransform(a);
    if (!dBgActor_c_TakeMesh(a, f, kTenth, &held)) return 0;
    a->mesh.SetCarryCallback(&MeshRider_CarryPointAndTurn);
    if (a->rotation[2] != 0) {
        a->motionAngle[2] = a->rotation[2];
        a->rotation[2] = 0;
    } else {
        a->motionAngle[2] = spin;
    }
    return 1;
}

s32 dBgActor_c::ReleaseCollision(dBgActor_c* a, const BgActorFiles* f) {
    if (dBgW::IsRegistered(&a->mesh)) dBgW::Unregister(&a->mesh);
    // A set-up that failed took no reference (its mesh has no file): the
    // references other objects hold stay theirs.
    if (f && a->mesh.GetFileData()) {
        if (f->model) SharedFilePtr::Release(f->model.get());
        if (f->kcl) SharedFilePtr::Release(f->kcl.get());
    }
    return 1;
}
