/*
 * Swings a slab through a cycle of five states: standing, falling, lying, rising and waiting. The
 * pitch in rotation[0] is the only part of the pose that changes, 0 being upright and -0x4000
 * flat. Behavior steps the state first, then rebuilds the model's matrix, the collision transform
 * and the shadow from the new pitch, so the three agree within a frame. The lying and waiting
 * states share one counter, which must be 0 on entering either.
 */
#include "src/actors/courses/squasher.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/mesh_rider.h"
#include "src/collision/bgw.h"
#include "src/particle/particle_manager.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kWhole = 4096;
// In whole units, without the 4096 scale of the fx32 distances here.
constexpr s32 kNearWhole = 1000;
// Speeds of -64, -128 and so on add up to -17664 on the 23rd frame, past flat at -16384, so a fall
// from upright lands before it meets the cap.
constexpr s16 kFallGrowth = 64, kFallCap = -4096, kRiseSpeed = 128;
constexpr fx32 kShakeRadius = 16384 * kWhole;
constexpr fx32 kDustBehind = -400 * kWhole;
constexpr fx32 kShadowWidth = 600 * kWhole, kShadowDepth = 50 * kWhole, kShadowLength = 1180 * kWhole;
constexpr u8 kShadowOpacity = 15;
constexpr u32 kFallSound = 67, kLandSound = 68, kRiseSound = 69;

// The model, the mesh and the mesh's collision attribute table (null when the
// build carries none or its entries run past its bytes: the mesh's defaults).
BgActorFiles files() {
    using Data = UnitModule<daObjFm_Doppan_c_row>;
    const DataTable<const u8> clps = data_table<const u8>("squasher.attributes");
    return {Data::file_of(kSquasherModelFile), Data::file_of(kSquasherKclFile), clps_table_in(clps.rows, clps.count)};
}

void play(dActor_c* a, u32 id) { Sound::PlayBank3(id, &a->cameraPosition.x); }

// The angle is stored unsigned; read as signed, 0xC000 is -16384, which the flat and upright tests
// depend on.
s16 pitch(const daObjFm_Doppan_c* s) { return s16(s->rotation[0]); }

fx32 mul_fx(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

void place(daObjFm_Doppan_c* s) {
    Matrix4x3& m = s->ModelMatrix();
    MakeRotationMtxZYX(&m, s->rotation[0], s->rotation[1], s->rotation[2]);
    m.m[3][0] = s->position.x >> 3;
    m.m[3][1] = s->position.y >> 3;
    m.m[3][2] = s->position.z >> 3;
}

void land(daObjFm_Doppan_c* s) {
    // Takes out the overshoot of the last step, for instance -17664 back to -16384.
    s->rotation[0] = u16(kSquasherFlat);
    s->swingSpeed = 0;
    s->counter = 0;
    ShakeCameraNear(s, &s->position, kShakeRadius);
    play(s, kLandSound);
    const u16 yaw = s->rotation[1];
    // The offset is negative, so the dust appears 400 units behind the slab along its yaw; at yaw
    // 0 that is z - 400.
    Vec3 dust{s->position.x + mul_fx(sin_of(yaw), kDustBehind), s->position.y,
              s->position.z + mul_fx(cos_of(yaw), kDustBehind)};
    dPa_c::SpawnEffect27AboveGround(&dust, true);
    s->state = kSquasherLying;
}

}  // namespace

s32 daObjFm_Doppan_c::InitResources() {
    const BgActorFiles f = files();
    if (!f.model || !f.kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(f.model.get());
    if (!data) return 0;
    reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1);
    filesHeld |= 1;
    shadow.InitCylinder();
    // The mesh is taken with the collision transform, so the pose is placed and passed on first.
    place(this);
    dBgActor_c::UpdateClsnTransform(this);
    if (!dBgActor_c_TakeMesh(this, &f, kWhole, &filesHeld)) return 0;
    mesh.SetCarryCallback(&MeshRider_CarryPoint);
    dBgW::Register(&mesh, this);
    swingSpeed = 0;
    counter = 0;
    state = kSquasherStanding;
    return 1;
}

s32 daObjFm_Doppan_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const BgActorFiles f = files();
    dBgActor_c_ReleaseFiles(&f, &filesHeld);
    return 1;
}

s32 daObjFm_Doppan_c::Behavior() {
    switch (state) {
        case kSquasherStanding:
            // Only this state looks for a player; one who stays near sets off the next fall once
            // the waiting frames are over.
            if (IsClosestPlayerNear(kNearWhole)) {
                state = kSquasherFalling;
                play(this, kFallSound);
            }
            break;
        case kSquasherFalling:
            swingSpeed = s16(swingSpeed - kFallGrowth);
            if (swingSpeed < kFallCap) swingSpeed = kFallCap;
            rotation[0] = u16(pitch(this) + swingSpeed);
            if (pitch(this) <= kSquasherFlat) land(this);
            break;
        case kSquasherLying:
            if (++counter >= kSquasherLieFrames) {
                swingSpeed = kRiseSpeed;
                play(this, kRiseSound);
                state = kSquasherRising;
            }
            break;
        case kSquasherRising:
            // From flat, 128 steps of 128 come to exactly 0.
            rotation[0] = u16(pitch(this) + kRiseSpeed);
            if (pitch(this) >= 0) {
                rotation[0] = 0;
                swingSpeed = 0;
                counter = 0;
                state = kSquasherWaiting;
            }
            break;
        default:
            if (++counter >= kSquasherWaitFrames) {
                counter = 0;
                state = kSquasherStanding;
            }
            break;
    }
    place(this);
    dBgActor_c::UpdateClsnTransform(this);
    // Built from the yaw alone, so the shadow stays level while the slab tilts.
    Mtx43::LoadRotationY(&shadowMatrix, rotation[1]);
    shadowMatrix.m[3][0] = position.x >> 3;
    shadowMatrix.m[3][1] = position.y >> 3;
    shadowMatrix.m[3][2] = position.z >> 3;
    // The shadow follows the slab's reach over the floor: nothing when upright, about 834 units at
    // half the swing and 1180 when flat.
    const fx32 length = mul_fx(-sin_of(rotation[0]), kShadowLength);
    dBgActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowWidth, kShadowDepth, length, kShadowOpacity);
    return 1;
}
