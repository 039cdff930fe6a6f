#include "src/actors/common/path_lift.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/slots.h"
#include "src/actors/common/mesh_rider.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor_services.h"
#include "src/game_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kMarkerReach = 0xC8000;
constexpr fx32 kFallAccel = -0x2000, kFallMax = -0x3C000, kSlowFallAccel = -0x1000, kSlowFallMax = -0x1E000;
constexpr fx32 kWobbleHeight = 8;
constexpr u16 kWobbleStep = 0x3000, kRollTarget = 0x3000, kRollStep = 256;
constexpr u8 kWobbleFrames = 24, kWobbleWait = 30, kPlainWait = 60;
constexpr u32 kStartSound = 111;

using LiftStates = dPathLiftActor_c_row::states;

// The host's own rows, when the build gives no image rows to seat.
ActorStateEx g_host_rows[3];

StateEntry* const kRoutines[6] = {
    state_method<&dPathLiftActor_c::EnterWaiting>, state_method<&dPathLiftActor_c::TickWaiting>,
    state_method<&dPathLiftActor_c::EnterMoving>,  state_method<&dPathLiftActor_c::TickMoving>,
    state_method<&dPathLiftActor_c::EnterFalling>, state_method<&dPathLiftActor_c::TickFalling>,
};

u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

s32 count_of(const dPathLiftActor_c* l) { return PathPtr::NumPoints(&l->path); }
bool closed(const dPathLiftActor_c* l) { return PathPtr::IsClosed(&l->path) != 0; }

// Point n of the path (n is kept inside the path's count).
Vec3 point(const dPathLiftActor_c* l, s32 n) {
    const s32 count = count_of(l);
    if (n < 0) n = 0;
    if (n >= count) n = count - 1;
    Vec3 p{0, 0, 0};
    PathPtr::GetPoint(&l->path, &p, u32(n));
    return p;
}

// Index n wrapped round a closed path; -1 past the ends of an open one.
s32 wrapped(const dPathLiftActor_c* l, s32 n) {
    const s32 count = count_of(l);
    if (n >= 0 && n < count) return n;
    if (!closed(l) || count == 0) return -1;
    return ((n % count) + count) % count;
}

void start_state(dPathLiftActor_c* l) {
    const u8 kind = l->RideKind();
    l->ChangeState(kind == 1 || kind == 2 ? kLiftWaiting : kLiftMoving);
}

// The kind-2 return rule: ridden, the timer starts again; else it counts
// down and at 0 the lift is back at its start. True when it went back.
bool returned(dPathLiftActor_c* l) {
    if (l->RideKind() != 2) return false;
    if (l->steppedOn) {
        l->returnTimer = kPathLiftReturnFrames;
        return false;
    }
    if (l->returnTimer && --l->returnTimer) return false;
    l->ResetToStart();
    return true;
}

// The turn per frame toward `target` from the segment's start over `frames`.
void turn(u16* angle, s16 from, u16 target, s32 frames) {
    const s32 per_frame = AngleDiffAbs(u16(from), target) / frames;
    StepAngleToward(angle, target, per_frame);
}

void ride_touch(dBgW*, dActor_c* owner, dActor_c*) {
    if (owner) slot_call<slot::PathLiftSlot32>(static_cast<dPathLiftActor_c*>(static_cast<dBgActor_c*>(owner)));
}

}  // namespace

void port_pathlift_state_seat(StateTable<ActorStateEx>& table) {
    ActorStateEx* image = data_binding<ActorStateEx>("path_lift.state_rows");
    const u32* rom = data_binding<const u32>("path_lift.state_rom_words");
    if (image && rom) {
        state_table_bind(table, image);
        StateSeatRecord records[6];
        for (u32 i = 0; i < 6; ++i) records[i] = {i / 2, i % 2, rom[i], kRoutines[i]};
        state_seat_cells({"FATAL: PathLift state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, table, records);
        return;
    }
    for (u32 r = 0; r < 3; ++r) {
        g_host_rows[r].init = {word_of(kRoutines[2 * r]), 0};
        g_host_rows[r].main = {word_of(kRoutines[2 * r + 1]), 0};
        g_host_rows[r].spare = 0;
    }
    state_table_bind(table, g_host_rows);
}

// ---- The base ----

s32 dPathLiftActor_c::ChangeState(u32 n) { return LiftStates::ChangeState(this, n); }

s32 dPathLiftActor_c::OnRide() {
    const u8 kind = RideKind();
    if ((kind == 1 || kind == 2) && state == kLiftWaiting && startDelay && --startDelay == 0) {
        if (profileId == kProfilePathLift) Sound::PlayBank3(kStartSound, &cameraPosition.x);
        ChangeState(kLiftMoving);
    }
    steppedOn = 1;
    return 1;
}

void dPathLiftActor_c::InitPath() {
    const PathRecord* record = level_path_record(param & 0xFF);
    path.path = record;
    savedPosition = position;
    for (int i = 0; i < 3; ++i) segmentStart[i] = startRotation[i] = s16(rotation[i]);
    step = 1;
    pointIndex = 0;
    markerIndex = 0;
    mesh.SetTouchCallback(&ride_touch);
    start_state(this);
}

void dPathLiftActor_c::ResetToStart() {
    position = savedPosition;
    for (int i = 0; i < 3; ++i) {
        rotation[i] = u16(startRotation[i]);
        motionAngle[i] = u16(startRotation[i]);
        segmentStart[i] = startRotation[i];
    }
    pointIndex = 0;
    step = 1;
    markerIndex = 0;
    horzSpeed = baseSpeed;
    velocity = {0, 0, 0};
    start_state(this);
}

s32 dPathLiftActor_c::EnterWaiting() {
    startDelay = kPathLiftRideFrames;
    returnTimer = kPathLiftReturnFrames;
    return 1;
}
s32 dPathLiftActor_c::TickWaiting() { return 1; }
s32 dPathLiftActor_c::EnterMoving() {
    returnTimer = kPathLiftReturnFrames;
    return 1;
}

s32 dPathLiftActor_c::TickMoving() {
    if (returned(this)) return 1;
    const s32 count = count_of(this);
    // A path of fewer than two points (or none) gives nowhere to go.
    if (count < 2) return 1;
    if (startDelay) {
        --startDelay;
        return 1;
    }
    if (pointIndex < 0 || pointIndex >= count) pointIndex = pointIndex < 0 ? 0 : count - 1;
    const Vec3 target = point(this, pointIndex);
    const s32 previous = wrapped(this, pointIndex - step);
    const Vec3 from = previous < 0 ? position : point(this, previous);

    const fx32 speed = horzSpeed > 0 ? horzSpeed : kPathLiftSpeed;
    // A segment's frames are its length over the speed; two coincident points
    // or a segment shorter than the speed still take one frame.
    s32 frames = FxDiv(Vec3::Dist(&from, &target), speed) >> 12;
    if (frames < 1) frames = 1;
    u16 yaw = u16(segmentStart[1]), pitch = u16(segmentStart[0]);
    if (from.x != target.x || from.z != target.z) {
        const Vec3& a = step < 0 ? target : from;
        const Vec3& b = step < 0 ? from : target;
        yaw = u16(Vec3_HorzAngle(&a, &b));
        pitch = u16(Vec3_VertAngle(&a, &b));
    }
    turn(&rotation[1], segmentStart[1], yaw, frames);
    if (rotation[2] != 0) turn(&rotation[0], segmentStart[0], pitch, frames);

    Vec3 to_target;
    Vec3::SubOut(&target, &position, &to_target);
    if (Vec3::Len(&to_target) > speed) {
        Vec3 unit;
        Vec3::Normalize(&to_target, &unit);
        Vec3::MulAdd(speed, &unit, &position, &position);
        return 1;
    }
    position = target;
    pointIndex += step;
    if (pointIndex < 0) {
        if (closed(this)) {
            pointIndex = count - 1;
        } else {
            pointIndex += 2;
            startDelay = kPathLiftPause;
            step = 1;
        }
    } else if (pointIndex >= count) {
        if (closed(this)) {
            pointIndex = 0;
        } else if (FallsAtEnd()) {
            ChangeState(kLiftFalling);
        } else {
            pointIndex -= 2;
            startDelay = kPathLiftPause;
            step = -1;
        }
    }
    for (int i = 0; i < 3; ++i) segmentStart[i] = s16(rotation[i]);
    return 1;
}

s32 dPathLiftActor_c::EnterFalling() {
    const bool slow = profileId == kProfileFallingPathLift;
    gravity = slow ? kSlowFallAccel : kFallAccel;
    terminalVelocity = slow ? kSlowFallMax : kFallMax;
    for (int i = 0; i < 3; ++i) motionAngle[i] = rotation[i];
    startDelay = kPathLiftFallFrames;
    velocity.y = 0;
    if (rotation[2] != 0) {
        wobbleBase = position.y;
        wobbleAngle = 0;
        wobble = kWobbleFrames;
        wait = kWobbleWait;
    } else {
        wait = kPlainWait;
        wobble = 0;
    }
    if (slow) horzSpeed = Vec3::HorzDist(&position, &prevPosition);
    return 1;
}

s32 dPathLiftActor_c::TickFalling() {
    if (returned(this)) return 1;
    if (wait) {
        --wait;
        return 1;
    }
    if (wobble) {
        --wobble;
        position.y = wobbleBase + fx32((s64(sin_of(wobbleAngle)) * kWobbleHeight * kOne) >> 12);
        wobbleAngle = u16(wobbleAngle + kWobbleStep);
        return 1;
    }
    Move(nullptr);
    if (rotation[2] != 0) StepAngleToward(&rotation[2], kRollTarget, kRollStep);
    if (startDelay && --startDelay == 0) {
        const bool respawn = profileId == kProfilePathLift && static_cast<daObjPathLift_c*>(this)->respawn;
        if (respawn) ResetToStart();
        else MarkForDestruction();
    }
    return 1;
}

void dPathLiftActor_c::UpdateMarkers() {
    markersPlaced = 0;
    if (!ShowsMarkers() || count_of(this) == 0) return;
    if (markerIndex < 0 || markerIndex >= count_of(this)) markerIndex = pointIndex;
    const s32 first = wrapped(this, markerIndex);
    if (first >= 0) {
        const Vec3 p = point(this, first);
        if (Vec3::Dist(&p, &position) < kMarkerReach) {
            const s32 next = wrapped(this, markerIndex + step);
            if (next >= 0) markerIndex = next;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const s32 n = wrapped(this, markerIndex + i * step);
        if (n < 0) continue;
        const Vec3 p = point(this, n);
        Matrix4x3& m = markers[i].transform;
        Mtx43::LoadScale(&m, kOne, kOne, kOne);
        m.m[3][0] = p.x >> 3;
        m.m[3][1] = p.y >> 3;
        m.m[3][2] = p.z >> 3;
        markersPlaced |= u8(1 << i);
    }
}

void dPathLiftActor_c::RenderMarkers() {
    if (state == kLiftFalling) return;
    for (int i = 0; i < 3; ++i)
        if ((markersPlaced & (1 << i)) && markers[i].data.file) Model::Render(&markers[i], nullptr);
}

// ---- The plain lift ----

namespace {

constexpr u8 kHeldMarker = 1, kHeldModel = 2, kHeldKcl = 4;
constexpr fx32 kGroundProbe = 0x14000, kShadowRadius = 0x118000, kShadowDepth = 0x64000, kMeshRange = 0x150000;
constexpr u8 kShadowAlpha = 15;
constexpr u16 kVersusSoundDelay = 180;
constexpr u32 kMoveSound = 130;
constexpr s8 kShadowlessLevel = 13;

Model* lift_model(daObjPathLift_c* l) { return reinterpret_cast<Model*>(l->model); }

void lift_matrices(daObjPathLift_c* l) {
    Matrix4x3& m = l->ModelMatrix();
    MakeRotationMtxZYX(&m, l->rotation[0], l->rotation[1], l->rotation[2]);
    m.m[3][0] = l->position.x >> 3;
    m.m[3][1] = l->position.y >> 3;
    m.m[3][2] = l->position.z >> 3;
    dBgActor_c::UpdateClsnTransform(l);
}

bool versus() { return game_level_words().versus_mode == 1; }

}  // namespace

PathLiftFiles path_lift_files() {
    using Files = ModuleDataUnit<PathLiftModuleFiles>;
    return {data_binding<SharedFilePtr>("path_lift.marker_file"), Files::use(0), Files::use(1), nullptr};
}

s32 daObjPathLift_c::InitResources() {
    const PathLiftFiles files = path_lift_files();
    const PathLiftFiles* f = &files;
    if (f->marker) {
        if (void* data = SharedFilePtr::LoadBMD(f->marker.get())) {
            filesHeld |= kHeldMarker;
            for (Model& m : markers) m.Model::DoSetFile(data, 1, -1);
        }
    }
    if (void* data = SharedFilePtr::LoadBMD(f->model.get())) {
        filesHeld |= kHeldModel;
        lift_model(this)->Model::DoSetFile(data, 1, -1);
    }
    void* kcl = SharedFilePtr::LoadKCL(f->kcl.get());
    if (!kcl) {
        CleanupResources();
        return 0;
    }
    filesHeld |= kHeldKcl;
    Matrix4x3& m = ModelMatrix();
    MakeRotationMtxZYX(&m, rotation[0], rotation[1], rotation[2]);
    m.m[3][0] = position.x >> 3;
    m.m[3][1] = position.y >> 3;
    m.m[3][2] = position.z >> 3;
    clsnMatrix = m;
    clsnMatrix.m[3][0] = position.x;
    clsnMatrix.m[3][1] = position.y;
    clsnMatrix.m[3][2] = position.z;
    dBgW_KcMbg::SetFile(&mesh, static_cast<const KclFile*>(kcl), &clsnMatrix, kOne, s16(rotation[1]),
                        f->clps.get());
    // What stands on the lift rides with it, turning with its turns.
    mesh.SetCarryCallback(&MeshRider_CarryPointAndTurn);
    horzSpeed = baseSpeed = kPathLiftSpeed;
    InitPath();
    dBgCh_Gnd ground;
    const Vec3 from{position.x, position.y - kGroundProbe, position.z};
    dBgCh_Gnd::SetPos(&ground, &from, this);
    groundHeight = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
    respawn = 1;
    soundDelay = versus() ? kVersusSoundDelay : 0;
    return 1;
}

s32 daObjPathLift_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const PathLiftFiles f = path_lift_files();
    if ((filesHeld & kHeldMarker) && f.marker) SharedFilePtr::Release(f.marker.get());
    if (filesHeld & kHeldModel) SharedFilePtr::Release(f.model.get());
    if (filesHeld & kHeldKcl) SharedFilePtr::Release(f.kcl.get());
    filesHeld = 0;
    return 1;
}

s32 daObjPathLift_c::Behavior() {
    UpdateMarkers();
    const Vec3 before = position;
    TickState();
    steppedOn = 0;
    const bool moved = before.x != position.x || before.y != position.y || before.z != position.z;
    if (soundDelay) --soundDelay;
    if (moved && !soundDelay)
        soundHandle = Sound::PlayLoopingAt(soundHandle, 3, kMoveSound, &cameraPosition.x, 0);
    lift_matrices(this);
    if (game_current_level() != kShadowlessLevel && position.y > groundHeight)
        dBgActor_c::UpdateShadow(this, &shadow, &ModelMatrix(), kShadowRadius,
                                 position.y - groundHeight + kShadowDepth, kShadowAlpha);
    mesh.SetCullRange(kMeshRange);
    if (!versus()) {
        dBgActor_c::UpdateClsnByRange(this, kMeshRange, 0);
    } else if (!dBgW::IsRegistered(&mesh)) {
        dBgW::Register(&mesh, this);
    }
    return 1;
}

bool daObjPathLift_c::BlinkedOut() const {
    return returnTimer < kPathLiftBlinkFrames && (returnTimer & 1);
}

s32 daObjPathLift_c::Render() {
    if (BlinkedOut()) return 1;
    RenderMarkers();
    if (filesHeld & kHeldModel) Model::Render(lift_model(this), nullptr);
    return 1;
}

Model* model_member(daObjPathLift_c* self) { return lift_model(self); }
