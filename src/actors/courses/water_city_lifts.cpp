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

// Two moving platforms, each a small state machine advanced once per Behavior call. A touch on the
// collision mesh runs a callback that sets ridden; Behavior reads it, moves the actor, updates the
// model matrix and the mesh, and clears ridden last, so that a new touch has to set it again. The
// arrow lift stores no home position and relies on equal runs out and back, while the cage lift is
// clamped between topHeight and a bottom derived from it.
constexpr u16 kProfilePlayer = 191;
constexpr fx32 kOne = 4096, kTenth = 409;
constexpr u32 kSoundKind = 3;

// The arrow lift.
constexpr fx32 kRunSpeed = 0xA000, kRunLength = 0x177000;  // 10.0 a frame, 375.0
constexpr u16 kRunWait = 60;
constexpr u16 kQuarterTurn = 0x4000, kHalfTurn = 0x8000;
constexpr u32 kRunSound = 379;
constexpr fx32 kArrowLiftRange = 0x100000;  // 256.0
// The order matters: Behavior ends a run with step + 1, which must lead from kOut to kWaitOut and
// from kBack to kWaitBack.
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
    // Both references are checked before anything is loaded, so a missing one leaves nothing to
    // release.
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
            water_city_attributes("water_city.arrow_lift.attributes")};
}
BgActorFiles cage_lift_files() {
    return {water_city_file(kCageLiftModelFile), water_city_file(kCageLiftKclFile),
            water_city_attributes("water_city.cage_lift.attributes")};
}

void play(dActor_c* a, u32 id) { Sound::PlayBank3(id, &a->cameraPosition.x); }

}  // namespace

// ---- The arrow lift ----

s32 daObjWc_Obj02_c::InitResources() {
    const BgActorFiles files = arrow_lift_files();
    if (!take_files(this, &files, kTenth, &filesHeld)) return 0;
    motionAngle[1] = u16(motionAngle[1] + kQuarterTurn);
    mesh.SetCarryCallback(&MeshRider_CarryPoint);
    // This handler belongs to another class and marks the lift through that class's field offset;
    // the static_assert above keeps the two fields in the same place.
    mesh.SetTouchCallback(&touch_entry<&FireSeaElevator::OnTouched>);
    travelled = 0;
    waitCounter = 0;
    ridden = 0;
    step = kIdle;
    return 1;
}

s32 daObjWc_Obj02_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const BgActorFiles files = arrow_lift_files();
    dBgActor_c_ReleaseFiles(&files, &filesHeld);
    return 1;
}

s32 daObjWc_Obj02_c::Behavior() {
    switch (step) {
        case kIdle:
            // Being ridden is enough, with no need to step on afresh: a player who stays aboard
            // for the round trip sets the lift off again. Movement begins in the next frame, with
            // the speed set below.
            if (ridden) {
                play(this, kRunSound);
                step = kOut;
            }
            horzSpeed = kRunSpeed;
            break;
        case kOut:
        case kBack:
            Move(nullptr);
            travelled += horzSpeed;
            // There is no clamp: 37 frames give 370.0, so the run takes 38 and covers 380.0. The
            // way back is equally long, so the two cancel out.
            if (travelled >= kRunLength) {
                step = u8(step + 1);
                travelled = 0;
                waitCounter = 0;
            }
            break;
        case kWaitOut:
        case kWaitBack:
            if (++waitCounter >= kRunWait) {
                // The angle wraps in 16 bits: 0x4000 becomes 0xC000 after the run out, and 0x4000
                // again after the run back.
                motionAngle[1] = u16(motionAngle[1] - kHalfTurn);
                if (step == kWaitBack) {
                    step = kIdle;
                } else {
                    step = kBack;
                    play(this, kRunSound);
                }
            }
            break;
        default:
            break;
    }
    dBgActor_c::UpdateModelMatrix(this);
    if (dBgActor_c::UpdateClsnByRangeIfShown(this, kArrowLiftRange, 0)) dBgActor_c::UpdateClsnTransform(this);
    ridden = 0;
    return 1;
}

// ---- The cage lift ----

void daObjWc_Obj05_c::OnRide(dActor_c* toucher) {
    if (toucher && toucher->profileId == kProfilePlayer) ridden = 1;
}

s32 daObjWc_Obj05_c::InitResources() {
    const BgActorFiles files = cage_lift_files();
    if (!take_files(this, &files, kOne, &filesHeld)) return 0;
    mesh.SetCarryCallback(&MeshRider_CarryPoint);
    mesh.SetTouchCallback(&touch_entry<&daObjWc_Obj05_c::OnRide>);
    state = (param & 1) ? kCageParked : kCageIdle;
    // Taken once, before the lift has moved; both ends of its travel are measured from it.
    topHeight = position.y;
    return 1;
}

s32 daObjWc_Obj05_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const BgActorFiles files = cage_lift_files();
    dBgActor_c_ReleaseFiles(&files, &filesHeld);
    return 1;
}

s32 daObjWc_Obj05_c::Behavior() {
    mesh.SetCullRange(kCageRange);
    const fx32 bottom = topHeight - kCageLiftDrop;
    switch (state) {
        case kCageIdle:
            // A fresh step aboard is needed. A player still riding when the cage is back at the
            // top must get off and on again.
            if (ridden && !riddenBefore) state = kCageDown;
            break;
        case kCageDown:
            position.y -= kDropSpeed;
            loopSound = Sound::PlayLoopingAt(loopSound, kSoundKind, kCageSound, &cameraPosition.x, 0);
            if (position.y <= bottom) {
                position.y = bottom;
                state = kCageWait;
                counter = 0;
            }
            break;
        case kCageWait:
            // This state covers both the wait and the climb. The counter stays at 110 once it gets
            // there, so later frames pass on to the climb, 260 of them for 2600.0 at 10.0 each.
            if (counter < kBottomWait) {
                ++counter;
                break;
            }
            position.y += kClimbSpeed;
            loopSound = Sound::PlayLoopingAt(loopSound, kSoundKind, kCageSound, &cameraPosition.x, 0);
            if (position.y >= topHeight) {
                position.y = topHeight;
                state = kCageIdle;
            }
            break;
        default:  // parked
            break;
    }
    dBgActor_c::UpdateModelMatrix(this);
    if (dBgActor_c::UpdateClsnByRange(this, kCageRange, 0)) dBgActor_c::UpdateClsnTransform(this);
    // Copied before ridden is cleared; in the other order the idle test would take a player
    // standing still for a new rider.
    riddenBefore = ridden;
    ridden = 0;
    return 1;
}

