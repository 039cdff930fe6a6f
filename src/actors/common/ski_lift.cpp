/*
 * Runs a rideable platform along a level path, one step for each Behavior. Contact arrives through
 * the mesh's touch callback, which stores the rider; the next Behavior reads it for the tilt and
 * for the decision to wait, then clears it. A countdown turns moving on, travel steps toward the
 * current point, and stop turns moving off and refills the countdown. The matrix is rebuilt before
 * the collision mesh is brought up to date.
 */
#include "src/actors/common/ski_lift.h"

#include <cstdint>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u16 kProfilePlayer = 191;
constexpr fx32 kOne = 4096;
constexpr u8 kNoPath = 255;
constexpr fx32 kGiantTest = 8192;
constexpr fx32 kAtStart = 0x10000;  // within 16.0 of the start
constexpr s32 kTiltStep = 192;
constexpr fx32 kCruise = 0xA000, kSpeedFraction = 512, kSpeedMax = 8192, kSpeedMin = 512;
constexpr u32 kLoopSound = 140, kSoundKind = 3;
constexpr u16 kQuarterTurn = 0x4000;

void* word(fx32 v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

}  // namespace

const BgActorFiles* ski_lift_files() {
    const DataTable<const u8> clps = data_table<const u8>("courses.ski_lift.attributes");
    return bg_actor_row_files<SkiLift_row>(clps_table_in(clps.rows, clps.count));
}

namespace {

PathPtr path_of(const SkiLift* l) { return PathPtr{level_path_record(u32(l->pathIndex))}; }

// Leaves horzSpeed alone; Behavior zeroes it the next time it finds moving at 0.
void stop(SkiLift* l) {
    l->moving = 0;
    l->startTimer = kSkiLiftWait;
}

// The tilt toward the rider: its horizontal distance times the cosine of the
// angle between the lift's facing and the rider, in 1/256.
u16 tilt_target(const SkiLift* l) {
    // The caller must have checked that a rider is set.
    const auto* r = reinterpret_cast<const dActor_c*>(l->rider.get());
    const fx32 d = Vec3::HorzDist(&l->position, &r->position);
    const u16 toward = u16(Vec3_HorzAngle(&l->position, &r->position));
    const s32 angle = AngleDiffAbs(toward, l->rotation[1]);
    // The 64-bit product leaves room for long distances, and 2048 rounds the shift to nearest. A
    // rider 50.0 straight ahead (204800) gives a tilt of 800; one straight behind gives -800,
    // which the return type wraps to 64736.
    const s64 along = (s64(d) * cos_of(u16(angle)) + 2048) >> 12;
    return u16(s32(along / 256));
}

// One frame's travel toward point pointIndex; on arrival the next point, and
// the stops at the ends of an open path.
void travel(SkiLift* l) {
    const PathPtr path = path_of(l);
    Vec3 target;
    if (l->pointIndex < 0 || l->pointIndex >= l->pointCount || !PathPtr::GetPoint(&path, &target, u32(l->pointIndex))) {
        // The level's path ends before the point: the lift stays where it is.
        stop(l);
        l->horzSpeed = 0;
        return;
    }
    const Vec3 diff{target.x - l->position.x, target.y - l->position.y, target.z - l->position.z};
    const fx32 dist = Vec3::Dist(&l->position, &target);
    // A distance no longer than this frame's step counts as arrival: the lift lands exactly on the
    // point and the rest of the step is dropped. Otherwise, with 40.0 left and a speed of 10.0,
    // each axis moves a quarter of its difference.
    if (dist != 0 && dist > l->horzSpeed) {
        l->position.x += fx32(s64(diff.x) * l->horzSpeed / dist);
        l->position.y += fx32(s64(diff.y) * l->horzSpeed / dist);
        l->position.z += fx32(s64(diff.z) * l->horzSpeed / dist);
        return;
    }
    l->position = target;
    l->pointIndex += l->direction;
    const bool loop = PathPtr::IsClosed(&path) != 0;
    if (l->pointIndex < 0) {
        if (loop) {
            l->pointIndex = l->pointCount - 1;
        } else {
            stop(l);
            // Point 0 was just reached, so point 1 is next. Behavior looks for this same pair of
            // values when it tests for the start.
            l->direction = 1;
            l->pointIndex = 1;
        }
    } else if (l->pointIndex >= l->pointCount) {
        if (loop) {
            l->pointIndex = 0;
        } else {
            // With four points, arriving at point 3 makes the index 4, and taking off 2 aims at
            // point 2. A single point would give -1, but Behavior does not call travel for such a
            // path.
            l->pointIndex -= 2;
            stop(l);
            l->direction = -1;
        }
    }
}

}  // namespace

// The mesh's touch callback (the mesh itself is not needed).
s32 SkiLift::InitResources() {
    const u8 path = u8(param & 0xFF);
    if (path == kNoPath) return 0;
    const BgActorFiles* f = ski_lift_files();
    pathIndex = path;
    if (void* data = SharedFilePtr::LoadBMD(f->model.get())) {
        reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1);
        filesHeld |= 1;
    }
    UpdateMatrix();
    dBgActor_c::UpdateClsnTransform(this);
    if (!dBgActor_c_TakeMesh(this, f, kOne, &filesHeld)) return 0;
    mesh.SetTouchCallback(&touch_entry<&SkiLift::OnRide>);
    startPos = position;
    startTimer = kSkiLiftWait;
    // UpdateMatrix adds this quarter turn back after the tilt, so an untilted lift faces as placed
    // while the tilt turns about the shifted axis.
    rotation[1] = u16(rotation[1] - kQuarterTurn);
    const PathPtr p = path_of(this);
    pointCount = PathPtr::NumPoints(&p);
    direction = 1;
    pointIndex = 1;
    rider = nullptr;
    return 1;
}

s32 SkiLift::CleanupResources() {
    // The mesh leaves the world first, while its collision file is still held.
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    dBgActor_c_ReleaseFiles(ski_lift_files(), &filesHeld);
    return 1;
}

s32 SkiLift::Behavior() {
    if (megachar_probe(this, word(kGiantTest), nullptr, nullptr, nullptr)) return 1;
    if (DecIfAbove0_Byte(&startTimer) == 0) moving = 1;
    u16 tilt = 0;
    if (rider) {
        tilt = tilt_target(this);
    } else if (direction == 1 && pointIndex == 1 && Vec3::HorzDist(&position, &startPos) <= kAtStart) {
        // Refills the timer on every frame without a rider, so the countdown only runs down once
        // someone is aboard.
        stop(this);
    }
    StepAngleToward(&rotation[0], tilt, kTiltStep);
    // A path of fewer than two points has nowhere to go: the lift stays.
    if (moving && pointCount >= 2) {
        loopSound = Sound::PlayLoopingAt(loopSound, kSoundKind, kLoopSound, &cameraPosition.x, 0);
        ApproachValueSmooth(&horzSpeed, kCruise, kSpeedFraction, kSpeedMax, kSpeedMin);
        travel(this);
    } else {
        horzSpeed = 0;
    }
    UpdateMatrix();
    if (dBgActor_c::UpdateClsnByRange(this, 0, 0)) dBgActor_c::UpdateClsnTransform(this);
    // Contact has to be reported again before the next Behavior, so a player who steps off stops
    // counting.
    rider = nullptr;
    return 1;
}

s32 SkiLift::OnHitByMegaChar(Player* giant) {
    if (giant) giant->AwardChainBonus();
    dBgActor_c::KnockAwayByGiant(this, giant);
    rotation[1] = u16(motionAngle[1] + kQuarterTurn);
    return 0;
}

void SkiLift::OnRide(dActor_c* toucher) {
    if (toucher && toucher->profileId == kProfilePlayer) rider = static_cast<Player*>(toucher);
}

void SkiLift::UpdateMatrix() {
    Matrix4x3& m = ModelMatrix();
    // Positions enter the matrix at an eighth of their world value: 80.0 becomes 10.0.
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::RotateX(&m, rotation[0]);
    Mtx43::RotateY(&m, kQuarterTurn);
}

