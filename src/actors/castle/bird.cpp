#include "src/actors/castle/bird.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/models/model_seats.h"
#include "hosting/seats/traps.h"
#include "src/actors/castle/grounds_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"

namespace {

constexpr fx32 kOne = 4096, kRaise = 0xA000, kMaxFall = -0x32000, kSpread = 0xA0000;
constexpr fx32 kNoticeRange = 0x7D0000, kGoneAbove = 0xBB8000, kClimbTowards = 0x2710000;
constexpr fx32 kTakeOffSpeed = 0x28000, kFollowBase = 0x14000;
constexpr fx32 kFlightTargetX = -0x14000, kFlightTargetZ = -0xF96000;
constexpr fx32 kShadowRadius = 0x1E000, kShadowDepth = 0x7D0000;
constexpr u32 kTakeOffSound = 106, kSpreadCells = 400, kIdleFlag = 0x10000;
constexpr s32 kPitchStep = 140, kYawStep = 800, kRollStep = 600, kRollLimit = 0x3000;
constexpr u16 kNoSlot = 0xFFFF;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
fx32 flat_length(fx32 x, fx32 z) { return fx32(Sqrt64(u64(s64(x) * x + s64(z) * z))); }

// The pitch that climbs toward a point `up` above across `across`.
u16 pitch_toward(fx32 across, fx32 up) { return u16(cstd::atan2(up, across)); }
// The yaw toward a point dx across and dz ahead.
u16 yaw_toward(fx32 dx, fx32 dz) { return u16(cstd::atan2(dx, dz)); }

Bird* leader_of(Bird* b) {
    dActor_c* a = dActor_c::FindWithUniqueId(b->leaderId);
    return a && a->profileId == kProfileBird ? static_cast<Bird*>(a) : nullptr;
}

}  // namespace

s32 Bird::InitResources(Bird* b) {
    if (SharedFilePtr* f = castle_file_handle(kBirdModelFile))
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            b->filesHeld |= 1;
            b->model.Model::DoSetFile(data, 1, -1);
        }
    if (SharedFilePtr* f = castle_file_handle(kBirdAnimFile))
        if (void* data = SharedFilePtr::LoadBCA(f)) {
            b->filesHeld |= 2;
            b->model.ModelAnim::SetAnim(data, 0, kOne, 0);
        }
    b->shadow.InitCylinder();
    b->leaderId = b->serialId;
    b->position.y += kRaise;
    b->target = b->position;
    b->gravity = 0;
    b->terminalVelocity = kMaxFall;
    b->leader = 1;
    b->state = kBirdFlockStart;
    return 1;
}

s32 Bird::CleanupResources(Bird* b) {
    if (b->filesHeld & 1)
        if (SharedFilePtr* f = castle_file_handle(kBirdModelFile)) SharedFilePtr::Release(f);
    if (b->filesHeld & 2)
        if (SharedFilePtr* f = castle_file_handle(kBirdAnimFile)) SharedFilePtr::Release(f);
    b->filesHeld = 0;
    return 1;
}

void Bird::FlockStart(Bird* b) {
    const u32 n = b->param & 0xF;
    if (b->leader && n > 1) {
        u16 rotation[3] = {b->rotation[0], b->rotation[1], b->rotation[2]};
        for (u32 i = 1; i < n; ++i) {
            const u32 rx = SceneRandom(), rz = SceneRandom();
            const Vec3 at = {b->position.x + fx32(rx % kSpreadCells) * kOne - kSpread, b->position.y,
                             b->position.z + fx32(rz % kSpreadCells) * kOne - kSpread};
            rotation[1] = u16(rotation[1] + SceneRandom());
            // The follower is set up by its own InitResources inside the
            // spawn; it is told its leader after.
            auto* f = static_cast<Bird*>(static_cast<dActor_c*>(Actor::Spawn(kProfileBird, 0, &at, rotation, b->area, kNoSlot)));
            if (!f || f->profileId != kProfileBird) continue;
            f->leader = 0;
            f->leaderId = b->serialId;
        }
    }
    if (b->leader) {
        b->target.x = kFlightTargetX;
        b->target.z = kFlightTargetZ;
    }
    b->state = kBirdWaiting;
}

void Bird::TakeOff() {
    flightSpeed = kTakeOffSpeed;
    state = kBirdFlight;
    actorFlags &= ~kIdleFlag;
    motionAngle[0] = u16(5000 - s32(SceneRandom() % 4000));
}

void Bird::Waiting(Bird* b) {
    if (b->leader) {
        const auto* p = reinterpret_cast<dActor_c*>(b->ClosestPlayer());
        if (p && Vec3::HorzDist(&p->position, &b->position) > kNoticeRange) return;
        Sound::PlayBank3(kTakeOffSound, &b->cameraPosition.x);
        b->TakeOff();
        return;
    }
    Bird* l = leader_of(b);
    if (!l) {
        b->MarkForDestruction();
        return;
    }
    if (l->state != kBirdFlight) return;
    b->TakeOff();
}

void Bird::Flight(Bird* b) {
    b->Move(nullptr);
    Bird* l = leader_of(b);
    if (!l || l->position.y > kGoneAbove) {
        b->MarkForDestruction();
        return;
    }
    if (b->leader) {
        const Vec3 d = {b->target.x - b->position.x, b->target.y - b->position.y, b->target.z - b->position.z};
        b->targetPitch = pitch_toward(flat_length(d.x, d.z), kClimbTowards - b->position.y);
        b->targetYaw = yaw_toward(d.x, d.z);
    } else {
        const Vec3 d = {l->position.x - b->position.x, l->position.y - b->position.y, l->position.z - b->position.z};
        b->targetPitch = pitch_toward(flat_length(d.x, d.z), d.y);
        b->targetYaw = yaw_toward(d.x, d.z);
        b->flightSpeed = Vec3::Len(&d) / 25 + kFollowBase;
    }
    StepAngleToward(&b->motionAngle[0], b->targetPitch, kPitchStep);
    StepAngleToward(&b->motionAngle[1], b->targetYaw, kYawStep);
    s32 roll = s16(u16(b->motionAngle[1] - b->targetYaw));
    if (roll > kRollLimit) roll = kRollLimit;
    if (roll < -kRollLimit) roll = -kRollLimit;
    b->rollTarget = s16(roll);
    StepAngleToward(&b->rotation[2], u16(b->rollTarget), kRollStep);
    b->horzSpeed = mul(cos_of(b->motionAngle[0]), b->flightSpeed);
    b->velocity.y = mul(sin_of(b->motionAngle[0]), b->flightSpeed);
}

s32 Bird::Behavior(Bird* b) {
    switch (b->state) {
        case kBirdFlockStart: FlockStart(b); break;
        case kBirdWaiting: Waiting(b); break;
        case kBirdFlight: Flight(b); break;
        default: bird_state2_trap(b);
    }
    b->rotation[1] = b->motionAngle[1];
    Mtx43::LoadTranslation(&b->model.transform, b->position.x >> 3, b->position.y >> 3, b->position.z >> 3);
    Mtx43::RotateY(&b->model.transform, b->rotation[1]);
    Mtx43::RotateZ(&b->model.transform, b->rotation[2]);
    dActor_c::UpdateShadow(b, &b->shadow, &b->model.transform, kShadowRadius, kShadowDepth, 15);
    b->model.anim.Advance();
    return 1;
}

// The bird's render is also the shared render of other classes whose model
// lies where the bird's does, right after the actor (the static meshes, the
// seesaw, the shutter, the arrow sign): the model there is drawn through its
// own table, without scale.
s32 Bird::Render(Bird* b) {
    auto* model = reinterpret_cast<Model*>(reinterpret_cast<u8*>(b) + sizeof(dActor_c));
    if (model->data.file) slot_call<model_slot::Render>(model, static_cast<const fx32*>(nullptr));
    return 1;
}
