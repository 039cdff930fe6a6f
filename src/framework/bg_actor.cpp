// dBgActor_c's shared machinery and the path pointer.

#include "src/framework/bg_actor.h"

#include <cstdio>
#include <memory>
#include <new>

#include "hal/sdat/sound_game_services.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"
#include "src/collision/bg_check.h"
#include "src/models/model.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_services.h"

// Keeps a solid actor's drawn model and its collision mesh in step with the actor's position and
// yaw, and reads points from the level's path data. UpdateModelMatrix has to run before
// UpdateClsnTransform, which copies its rotation rows from the model matrix. The range functions
// then put the mesh into the collision world or take it out. A giant's knock sets the tumble flag
// and countdown, and TumbleAfterMegaHit takes over from there until the count reaches zero and
// slot 31 breaks the actor.
static_assert(offsetof(Model, transform) == kModelTransformOffset && sizeof(Model) == kModelBytes);
static_assert(offsetof(dBgActor_c, model) == sizeof(dActor_c));

void dBgActor_c_ConstructMembers(dBgActor_c* actor) {
    reinterpret_cast<Model*>(actor->model)->Model::Construct();
    new (&actor->mesh) dBgW_KcMbg();
}

dBgActor_c* dBgActor_c::Construct(dBgActor_c* actor) {
    ::new (static_cast<void*>(actor)) dActor_c();
    reinterpret_cast<Model*>(actor->model)->Model::Construct();
    dBgActor_c_ConstructMembers(actor);
    seat_bind(static_cast<dActor_c*>(actor), image_dbgactor_base_table());
    return actor;
}

void dBgActor_c_Destroy(dBgActor_c* actor) { std::destroy_at(actor); }

// The C form the generic seats hold (cshim_dBgActor_c_Dtor is generated from
// the member table). dbgactor_destroy first puts the object back on the shared
// dBgActor_c table, so that nothing of the derived class is dispatched while
// its members go.
void dbgactor_destroy(dBgActor_c* actor) {
    seat_bind(actor, image_dbgactor_base_table());
    dBgActor_c_Destroy(actor);
}
void dbgactor_slot31_method(dBgActor_c* actor) { dBgActor_c::Virtual31(actor); }
Model* model_member(dBgActor_c* self) { return reinterpret_cast<Model*>(self->model); }

// The caller sets bit 0 once it holds the model file, so success turns a held byte of 1 into 3 and
// a refused collision file turns it into 0. The collision matrix must be filled beforehand, since
// SetFile takes it here.
bool dBgActor_c_TakeMesh(dBgActor_c* a, const BgActorFiles* f, fx32 scale, u8* held) {
    void* kcl = SharedFilePtr::LoadKCL(f->kcl.get());
    if (!kcl) {
        if ((*held & 1) && f->model) SharedFilePtr::Release(f->model.get());
        *held = 0;
        return false;
    }
    *held |= 2;
    dBgW_KcMbg::SetFile(&a->mesh, static_cast<const KclFile*>(kcl), &a->clsnMatrix, scale, s16(a->rotation[1]),
                        f->clps.get());
    return true;
}

void dBgActor_c_ReleaseFiles(const BgActorFiles* f, u8* held) {
    if (f) {
        if ((*held & 1) && f->model) SharedFilePtr::Release(f->model.get());
        if ((*held & 2) && f->kcl) SharedFilePtr::Release(f->kcl.get());
    }
    *held = 0;
}

// The model lives in a plain byte array, for which the language runs no destructor, so it is
// destroyed by hand.
dBgActor_c::~dBgActor_c() {
    mesh.Destruct();
    reinterpret_cast<Model*>(model)->Model::Destroy();
}

void dBgActor_c::UpdateModelMatrix(dBgActor_c* a) {
    Mtx43::LoadRotationY(&a->ModelMatrix(), a->rotation[1]);
    // Model units are an eighth of world units: a position of 163840 (40.0) is stored as 20480
    // (5.0).
    a->ModelMatrix().m[3][0] = a->position.x >> 3;
    a->ModelMatrix().m[3][1] = a->position.y >> 3;
    a->ModelMatrix().m[3][2] = a->position.z >> 3;
}

void dBgActor_c::UpdateClsnTransform(dBgActor_c* a) {
    a->clsnMatrix = a->ModelMatrix();
    // The mesh works in world units, so the copied translation is replaced by the unshifted
    // position.
    a->clsnMatrix.m[3][0] = a->position.x;
    a->clsnMatrix.m[3][1] = a->position.y;
    a->clsnMatrix.m[3][2] = a->position.z;
    dBgW_KcMbg::SetTransform(&a->mesh, &a->clsnMatrix, static_cast<s16>(a->rotation[1]));
}

namespace {

void unregister(dBgActor_c* a) {
    if (dBgW::IsRegistered(&a->mesh)) dBgW::Unregister(&a->mesh);
}
void register_owned(dBgActor_c* a) {
    if (!dBgW::IsRegistered(&a->mesh)) dBgW::Register(&a->mesh, a);
}

}  // namespace

void dBgActor_c::KnockAwayByGiant(dBgActor_c* a, Player* giant) {
    constexpr fx32 kShakeRange = 0x5DC000;  // 1500.0
    camera_shake_by_proximity(&a->position, kShakeRange);
    a->tumble = 1;
    a->tumbleCountdown = 30;
    // In 4096ths these are a gravity of -2.0, a fall limit of -60.0, a forward speed of 20.0 and a
    // leap of 30.0.
    a->gravity = -8192;
    a->terminalVelocity = -0x3C000;
    a->horzSpeed = 0x14000;
    a->velocity.y = 0x1E000;
    if (giant) {
        const auto* g = reinterpret_cast<const dActor_c*>(giant);
        a->motionAngle[1] = static_cast<u16>(Vec3_HorzAngle(&g->position, &a->position));
    }
    unregister(a);
}

// A zero height or range falls back to the actor's own clip values. A player exactly at the range
// still keeps the mesh registered; with no player it is taken out.
u32 dBgActor_c::UpdateClsnByRange(dBgActor_c* a, fx32 range, fx32 height) {
    Vec3 reference = a->position;
    reference.y += height ? height : a->clipHeightOffset;
    // The clip radius is kept divided by 8.
    if (range == 0) range = a->clipRadius * 8;
    const auto* player = reinterpret_cast<dActor_c*>(a->ClosestPlayer());
    if (!player || Vec3::Dist(&reference, &player->position) > range) {
        unregister(a);
        return 0;
    }
    register_owned(a);
    return 1;
}

u32 dBgActor_c::UpdateClsnByRangeIfShown(dBgActor_c* a, fx32 range, fx32 height) {
    if (a->actorFlags & kActorBeyondFar) {
        unregister(a);
        return 0;
    }
    // Zero here means no distance limit, unlike in UpdateClsnByRange, where it selects the clip
    // radius.
    if (range == 0) {
        register_owned(a);
        return 1;
    }
    return UpdateClsnByRange(a, range, height);
}

void dBgActor_c::UpdateShadow(dBgActor_c* a, void* shadow, const Matrix4x3* matrix, fx32 size_a, fx32 size_b,
                              u8 opacity) {
    if (a->actorFlags & 0x10) return;
    dActor_c::UpdateShadow(a, shadow, matrix, size_a, size_b, opacity);
}

void dBgActor_c::UpdateShadow(dBgActor_c* a, void* shadow, const Matrix4x3* matrix, fx32 size_a, fx32 size_b,
                              fx32 size_c, u8 opacity) {
    if (a->actorFlags & 0x10) return;
    ShadowList_Add(static_cast<ShadowModel*>(shadow), matrix, u32(size_a), u32(size_b), u32(size_c), opacity);
}

void dBgActor_c::Virtual31(dBgActor_c* a) {
    Vec3 at = a->position;
    // The effect and the smoke both appear 100.0 above the actor's origin.
    at.y += 409600;
    dPa_c::Spawn(10, at.x, at.y, at.z);
    SpawnSmokePuff(&at);
    Sound::PlayBank3(65, &a->cameraPosition.x);
    a->MarkForDestruction();
}

// Returns 0 when the actor is not tumbling, so the caller goes on with its normal step; 1 means
// the move and the model matrix are already done.
u32 dBgActor_c::TumbleAfterMegaHit(dBgActor_c* a, s16 dx, s16 dy, s16 dz, fx32 pivot) {
    if (!a->tumble) return 0;
    dBgCh_Lin line;
    // Probes 200.0 ahead along the motion angle. The product needs 64 bits: 819200 * 4096 is
    // already past the s32 range.
    Vec3 ahead{a->position.x + static_cast<fx32>((static_cast<s64>(819200) * sin_of(a->motionAngle[1])) >> 12),
               a->position.y,
               a->position.z + static_cast<fx32>((static_cast<s64>(819200) * cos_of(a->motionAngle[1])) >> 12)};
    dBgCh_Lin::SetLine(&line, &a->position, &ahead, a);
    // A hit turns the motion by half a circle, wrapping in 16 bits: 0xC000 becomes 0x4000.
    if (dBgCh_Lin::Check(&line)) a->motionAngle[1] = static_cast<u16>(a->motionAngle[1] + 0x8000);
    a->rotation[0] = static_cast<u16>(a->rotation[0] + dx);
    a->rotation[1] = static_cast<u16>(a->rotation[1] + dy);
    a->rotation[2] = static_cast<u16>(a->rotation[2] + dz);
    a->Move(nullptr);
    DecIfAbove0_Byte(&a->tumbleCountdown);
    // Breaking apart goes through slot 31, so a class's own break runs.
    if (a->tumbleCountdown == 0) slot_call<slot::BgActorSlot31>(a);
    // The actor is still written after the slot 31 call, so a class's break may mark it for
    // destruction but must not free it on the spot.
    Mtx43::LoadTranslation(&a->ModelMatrix(), a->position.x >> 3, a->position.y >> 3, a->position.z >> 3);
    // Moving up by the pivot, rotating and moving back down makes the actor spin about that height
    // instead of its origin. The arrow sign's 0x96000 is 150.0 in the world and 18.75 in model
    // units.
    Mtx43::Translate(&a->ModelMatrix(), 0, pivot >> 3, 0);
    Mtx43::RotateY(&a->ModelMatrix(), a->rotation[1]);
    Mtx43::RotateX(&a->ModelMatrix(), a->rotation[0]);
    Mtx43::RotateZ(&a->ModelMatrix(), a->rotation[2]);
    Mtx43::Translate(&a->ModelMatrix(), 0, -(pivot >> 3), 0);
    return 1;
}

bool PathPtr::GetPoint(const PathPtr* path, Vec3* out, u32 n) {
    const PathRecord* r = path->path.get();
    const PathNodes nodes = level_path_nodes();
    // The sum is taken in 64 bits so that a large n cannot wrap round to a valid node.
    const u64 node = r ? static_cast<u64>(r->firstNode) + n : ~0ull;
    if (!r || !nodes.nodes || node >= nodes.count) {
        *out = Vec3{0, 0, 0};
        return false;
    }
    // Each node is three values: first node 10 with n 2 gives node 12, read from index 36. A
    // stored 100 becomes 409600.
    const s16* p = nodes.nodes + 3 * node;
    *out = Vec3{static_cast<fx32>(p[0]) << 12, static_cast<fx32>(p[1]) << 12, static_cast<fx32>(p[2]) << 12};
    return true;
}
u8 PathPtr::NumPoints(const PathPtr* path) { return path->path.get() ? path->path->points : 0; }
u8 PathPtr::Param(const PathPtr* path) { return path->path.get() ? path->path->param : 0; }
// A closed path gives 0x80, not 1, so test the result for nonzero.
u32 PathPtr::IsClosed(const PathPtr* path) { return path->path.get() ? path->path->flags & 0x80 : 0; }
