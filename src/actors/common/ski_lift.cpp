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

// The lift's two file references, made on first use as the snow module's
// static initialiser makes them (each with its release at exit), and the
// record that hands them with the module's attribute table to the mesh; words
// of the image, so a savestate carries them.
constexpr u16 kModelFile = 1715, kKclFile = 1716;
struct SkiLiftFiles {
    SharedFilePtr model, kcl;
    GlobalDestructorNode exits[2];
    BgActorFiles record;
    u32 made;
};
}  // namespace
VX_IMAGE_BAND_OBJECT(SkiLiftFiles, vx_ski_lift_files, 64);

const BgActorFiles* ski_lift_files() {
    SkiLiftFiles& f = vx_ski_lift_files;
    if (!f.made) {
        static_file_ref_build(&f.model, kModelFile, &f.exits[0]);
        static_file_ref_build(&f.kcl, kKclFile, &f.exits[1]);
        f.made = 1;
    }
    const DataTable<const u8> clps = data_table<const u8>("courses.ski_lift.attributes");
    f.record = {&f.model, &f.kcl, clps_table_in(clps.rows, clps.count)};
    return &f.record;
}

namespace {

PathPtr path_of(const SkiLift* l) { return PathPtr{level_path_record(u32(l->pathIndex))}; }

void stop(SkiLift* l) {
    l->moving = 0;
    l->startTimer = kSkiLiftWait;
}

// The tilt toward the rider: its horizontal distance times the cosine of the
// angle between the lift's facing and the rider, in 1/256.
u16 tilt_target(const SkiLift* l) {
    const auto* r = reinterpret_cast<const dActor_c*>(l->rider.get());
    const fx32 d = Vec3::HorzDist(&l->position, &r->position);
    const u16 toward = u16(Vec3_HorzAngle(&l->position, &r->position));
    const s32 angle = AngleDiffAbs(toward, l->rotation[1]);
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
            l->direction = 1;
            l->pointIndex = 1;
        }
    } else if (l->pointIndex >= l->pointCount) {
        if (loop) {
            l->pointIndex = 0;
        } else {
            l->pointIndex -= 2;
            stop(l);
            l->direction = -1;
        }
    }
}

}  // namespace

// The mesh's touch callback (the mesh itself is not needed).
s32 SkiLift::InitResources(SkiLift* l) {
    const u8 path = u8(l->param & 0xFF);
    if (path == kNoPath) return 0;
    const BgActorFiles* f = ski_lift_files();
    l->pathIndex = path;
    if (void* data = SharedFilePtr::LoadBMD(f->model.get())) {
        reinterpret_cast<Model*>(l->model)->Model::DoSetFile(data, 1, -1);
        l->filesHeld |= 1;
    }
    UpdateMatrix(l);
    dBgActor_c::UpdateClsnTransform(l);
    if (!dBgActor_c_TakeMesh(l, f, kOne, &l->filesHeld)) return 0;
    l->mesh.SetTouchCallback(&touch_entry<&SkiLift::OnRide>);
    l->startPos = l->position;
    l->startTimer = kSkiLiftWait;
    l->rotation[1] = u16(l->rotation[1] - kQuarterTurn);
    const PathPtr p = path_of(l);
    l->pointCount = PathPtr::NumPoints(&p);
    l->direction = 1;
    l->pointIndex = 1;
    l->rider = nullptr;
    return 1;
}

s32 SkiLift::CleanupResources(SkiLift* l) {
    if (dBgW::IsRegistered(&l->mesh)) dBgW::Unregister(&l->mesh);
    dBgActor_c_ReleaseFiles(ski_lift_files(), &l->filesHeld);
    return 1;
}

s32 SkiLift::Behavior(SkiLift* l) {
    if (megachar_probe(l, word(kGiantTest), nullptr, nullptr, nullptr)) return 1;
    if (DecIfAbove0_Byte(&l->startTimer) == 0) l->moving = 1;
    u16 tilt = 0;
    if (l->rider) {
        tilt = tilt_target(l);
    } else if (l->direction == 1 && l->pointIndex == 1 && Vec3::HorzDist(&l->position, &l->startPos) <= kAtStart) {
        stop(l);
    }
    StepAngleToward(&l->rotation[0], tilt, kTiltStep);
    // A path of fewer than two points has nowhere to go: the lift stays.
    if (l->moving && l->pointCount >= 2) {
        l->loopSound = Sound::PlayLoopingAt(l->loopSound, kSoundKind, kLoopSound, &l->cameraPosition.x, 0);
        ApproachValueSmooth(&l->horzSpeed, kCruise, kSpeedFraction, kSpeedMax, kSpeedMin);
        travel(l);
    } else {
        l->horzSpeed = 0;
    }
    UpdateMatrix(l);
    if (dBgActor_c::UpdateClsnByRange(l, 0, 0)) dBgActor_c::UpdateClsnTransform(l);
    l->rider = nullptr;
    return 1;
}

s32 SkiLift::OnHitByMegaChar(SkiLift* l, Player* giant) {
    if (giant) giant->AwardChainBonus();
    dBgActor_c::KnockAwayByGiant(l, giant);
    l->rotation[1] = u16(l->motionAngle[1] + kQuarterTurn);
    return 0;
}

void SkiLift::OnRide(SkiLift* l, dActor_c* toucher) {
    if (toucher && toucher->profileId == kProfilePlayer) l->rider = static_cast<Player*>(toucher);
}

void SkiLift::UpdateMatrix(SkiLift* l) {
    Matrix4x3& m = l->ModelMatrix();
    Mtx43::LoadTranslation(&m, l->position.x >> 3, l->position.y >> 3, l->position.z >> 3);
    Mtx43::RotateY(&m, l->rotation[1]);
    Mtx43::RotateX(&m, l->rotation[0]);
    Mtx43::RotateY(&m, kQuarterTurn);
}

