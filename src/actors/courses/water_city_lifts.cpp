// The water city's two lifts. The arrow lift (daObjWc_Obj02_c) waits until a
// player steps on it, runs 375.0 out along its heading at 10.0 a frame, waits
// 60 frames, turns about and runs back, waits again and turns to face out.
// The cage lift (daObjWc_Obj05_c) drops 2600.0 at 20.0 a frame once a player
// gets on, waits 110 frames at the bottom and climbs back at 10.0; a parked
// cage lift (parameter bit 0) never moves.
#include "hal/cartridge/load_file.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/courses/fire_sea_elevator.h"
#include "src/actors/courses/water_city.h"
#include "src/collision/bgw.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u16 kProfilePlayer = 191;
constexpr fx32 kOne = 4096, kTenth = 409;
constexpr u32 kSoundKind = 3;

// The arrow lift.
constexpr fx32 kRunSpeed = 0xA000, kRunLength = 0x177000;  // 10.0 a frame, 375.0
constexpr u16 kRunWait = 60;
constexpr u16 kQuarterTurn = 0x4000, kHalfTurn = 0x8000;
constexpr u32 kRunSound = 379;
constexpr fx32 kArrowLiftRange = 0x100000;  // 256.0
enum : u8 { kIdle, kOut, kWaitOut, kBack, kWaitBack };

// The cage lift.
constexpr fx32 kCageRange = 0x250000;  // 592.0
constexpr fx32 kDropSpeed = 0x14000, kClimbSpeed = 0xA000;  // 20.0 and 10.0 a frame
constexpr u16 kBottomWait = 110;
constexpr u32 kCageSound = 141;
enum : u8 { kCageIdle, kCageDown, kCageWait, kCageParked };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(daObjWc_Obj02_c, ridden) == offsetof(FireSeaElevator, stoodOn),
              "the fire-sea elevator's touch callback marks the arrow lift ridden");
#pragma GCC diagnostic pop

Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }

// The model from its file and the mesh from its collision file at a scale;
// false (holding nothing) when either was refused.
bool take_files(dBgActor_c* a, const BgActorFiles* files, fx32 scale, u8* held) {
    if (!files->model || !files->kcl) return false;
    void* data = SharedFilePtr::LoadBMD(files->model.get());
    if (!data) return false;
    model_of(a)->Model::DoSetFile(data, 1, -1);
    *held |= 1;
    dBgActor_c::UpdateModelMatrix(a);
    dBgActor_c::UpdateClsnTransform(a);
    return dBgActor_c_TakeMesh(a, files, scale, held);
}

BgActorFiles arrow_lift_files() {
    return {water_city_file(kArrowLiftModelFile), water_city_file(kArrowLiftKclFile),
            water_city_attributes(kProfileArrowLift)};
}
BgActorFiles cage_lift_files() {
    return {water_city_file(kCageLiftModelFile), water_city_file(kCageLiftKclFile),
            water_city_attributes(kProfileCageLift)};
}

void play(dActor_c* a, u32 id) { Sound::PlayBank3(id, &a->cameraPosition.x); }

}  // namespace

// ---- The arrow lift ----

s32 daObjWc_Obj02_c::InitResources(daObjWc_Obj02_c* l) {
    const BgActorFiles files = arrow_lift_files();
    if (!take_files(l, &files, kTenth, &l->filesHeld)) return 0;
    l->motionAngle[1] = u16(l->motionAngle[1] + kQuarterTurn);
    l->mesh.SetCarryCallback(&MeshRider_CarryPoint);
    l->mesh.SetTouchCallback(&touch_entry<&FireSeaElevator::OnTouched>);
    l->travelled = 0;
    l->waitCounter = 0;
    l->ridden = 0;
    l->step = kIdle;
    return 1;
}

s32 daObjWc_Obj02_c::CleanupResources(daObjWc_Obj02_c* l) {
    if (dBgW::IsRegistered(&l->mesh)) dBgW::Unregister(&l->mesh);
    const BgActorFiles files = arrow_lift_files();
    dBgActor_c_ReleaseFiles(&files, &l->filesHeld);
    return 1;
}

s32 daObjWc_Obj02_c::Behavior(daObjWc_Obj02_c* l) {
    switch (l->step) {
        case kIdle:
            if (l->ridden) {
                play(l, kRunSound);
                l->step = kOut;
            }
            l->horzSpeed = kRunSpeed;
            break;
        case kOut:
        case kBack:
            l->Move(nullptr);
            l->travelled += l->horzSpeed;
            if (l->travelled >= kRunLength) {
                l->step = u8(l->step + 1);
                l->travelled = 0;
                l->waitCounter = 0;
            }
            break;
        case kWaitOut:
        case kWaitBack:
            if (++l->waitCounter >= kRunWait) {
                l->motionAngle[1] = u16(l->motionAngle[1] - kHalfTurn);
                if (l->step == kWaitBack) {
                    l->step = kIdle;
                } else {
                    l->step = kBack;
                    play(l, kRunSound);
                }
            }
            break;
        default:
            break;
    }
    dBgActor_c::UpdateModelMatrix(l);
    if (dBgActor_c::UpdateClsnByRangeIfShown(l, kArrowLiftRange, 0)) dBgActor_c::UpdateClsnTransform(l);
    l->ridden = 0;
    return 1;
}

// ---- The cage lift ----

void daObjWc_Obj05_c::OnRide(daObjWc_Obj05_c* l, dActor_c* toucher) {
    if (toucher && toucher->profileId == kProfilePlayer) l->ridden = 1;
}

s32 daObjWc_Obj05_c::InitResources(daObjWc_Obj05_c* l) {
    const BgActorFiles files = cage_lift_files();
    if (!take_files(l, &files, kOne, &l->filesHeld)) return 0;
    l->mesh.SetCarryCallback(&MeshRider_CarryPoint);
    l->mesh.SetTouchCallback(&touch_entry<&daObjWc_Obj05_c::OnRide>);
    l->state = (l->param & 1) ? kCageParked : kCageIdle;
    l->topHeight = l->position.y;
    return 1;
}

s32 daObjWc_Obj05_c::CleanupResources(daObjWc_Obj05_c* l) {
    if (dBgW::IsRegistered(&l->mesh)) dBgW::Unregister(&l->mesh);
    const BgActorFiles files = cage_lift_files();
    dBgActor_c_ReleaseFiles(&files, &l->filesHeld);
    return 1;
}

s32 daObjWc_Obj05_c::Behavior(daObjWc_Obj05_c* l) {
    l->mesh.SetCullRange(kCageRange);
    const fx32 bottom = l->topHeight - kCageLiftDrop;
    switch (l->state) {
        case kCageIdle:
            if (l->ridden && !l->riddenBefore) l->state = kCageDown;
            break;
        case kCageDown:
            l->position.y -= kDropSpeed;
            l->loopSound = Sound::PlayLoopingAt(l->loopSound, kSoundKind, kCageSound, &l->cameraPosition.x, 0);
            if (l->position.y <= bottom) {
                l->position.y = bottom;
                l->state = kCageWait;
                l->counter = 0;
            }
            break;
        case kCageWait:
            if (l->counter < kBottomWait) {
                ++l->counter;
                break;
            }
            l->position.y += kClimbSpeed;
            l->loopSound = Sound::PlayLoopingAt(l->loopSound, kSoundKind, kCageSound, &l->cameraPosition.x, 0);
            if (l->position.y >= l->topHeight) {
                l->position.y = l->topHeight;
                l->state = kCageIdle;
            }
            break;
        default:  // parked
            break;
    }
    dBgActor_c::UpdateModelMatrix(l);
    if (dBgActor_c::UpdateClsnByRange(l, kCageRange, 0)) dBgActor_c::UpdateClsnTransform(l);
    l->riddenBefore = l->ridden;
    l->ridden = 0;
    return 1;
}

