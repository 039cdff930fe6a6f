/*
 * Brings the villain from below the arena floor back onto it, one call a frame, with leapPhase
 * naming the stage. The ground is probed first because braking and landing both use the answer.
 * The villain stays parked under the floor through the spin and the start of the take-off
 * animation, then flies under speeds set here. A landing picks the next action from fightMode and
 * the kind of ground, and the leap flag is dropped once the landed animation ends.
 */
#include "src/actors/enemy/gorrak.h"

#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/enemy/villain_services.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/fx_math.h"

namespace {

constexpr u16 kTurnStep = 0x800;
constexpr fx32 kTakeOffFrame = 0x20000;
constexpr fx32 kTakeOffSpeed = 0x28000;
constexpr fx32 kFlightFall = -0x1000, kLandedFall = -0x2000;
constexpr fx32 kCruise = 0x4B000, kCruiseStep = 0x2000, kBrakeStep = 0x5000;
constexpr fx32 kBrakeRadiusMode1 = 0x9C4000, kBrakeRadius = 0x8FC000, kBrakeHeight = 0x64000;
constexpr s32 kRim = 3800;
constexpr s32 kMeshLandingAction = 13, kMeshLandingArgument = 0x4000, kArenaAction = 19;

// The ground under the villain while it is at or above its floor: its height
// (else 2000.0 below the floor) and whether it belongs to a mesh.
fx32 ground_height(Gorrak* v, bool* on_mesh) {
    // With no ground found this stays 2000.0 below the floor, so the flight's test for ground
    // within 100.0 of the floor fails and the villain does not brake.
    fx32 g = v->floorHeight - kGorrakGroundDepth;
    *on_mesh = false;
    if (v->position.y < v->floorHeight) return g;
    dBgCh_Gnd probe;
    const Vec3 from{v->position.x, v->floorHeight + kGorrakProbeRise, v->position.z};
    dBgCh_Gnd::SetPos(&probe, &from, v);
    if (dBgCh_Gnd::Check(&probe)) {
        g = probe.height;
        *on_mesh = probe.info.GetOwnerId() != 0xFFFFFFFFu;
    }
    return g;
}

// Below the arena out of sight: still, 1000.0 under the floor, and back on
// the rim circle when outside it (never moved inward).
void hide(Gorrak* v) {
    v->oneFrame = 0;
    if (v->hideLatch) return;
    v->horzSpeed = 0;
    v->velocity.y = 0;
    v->position.y = v->floorHeight - kGorrakHideDepth;
    if (v->centreDistance < kGorrakRimRadius) return;
    const u16 from_centre = static_cast<u16>(v->yawToCentre + 0x8000);
    // kRim is a whole number and a sine of 1.0 is 4096, so the product is already fixed point:
    // 3800 * 4096 = 0xED8000, the radius tested above.
    v->position.x = kRim * sin_of(from_centre);
    v->position.z = kRim * cos_of(from_centre);
}

s32 abs32(s32 v) { return v < 0 ? -v : v; }

}  // namespace

s32 Gorrak::StepLeapIn() {
    bool on_mesh = false;
    const fx32 g = ground_height(this, &on_mesh);
    flags |= kGorrakLeapFlag;
    switch (leapPhase) {
        case 0:
            if (actionTimer == 0) rotation[0] = rotation[2] = 0;
            // 32 steps of 0x800 make 0x10000, which wraps to 0 in 16 bits, so the spin ends after
            // one whole turn from the zeroed angles.
            rotation[0] = static_cast<u16>(rotation[0] + kTurnStep);
            rotation[2] = static_cast<u16>(rotation[2] + kTurnStep);
            if (rotation[0] == 0) {
                // The take-off animation plays once, from the take-off's start.
                leapPhase = 1;
                Gorrak_ChangeAnimation(this, kGorrakTakeOffAnim, kAnimHold);
            }
            hide(this);
            break;
        case 1:
            if (body.anim.frame < kTakeOffFrame) {
                hide(this);
                break;
            }
            rotation[1] = motionAngle[1] = yawToCentre;
            velocity.y = kTakeOffSpeed;
            Sound::PlayBank3(kGorrakLeapSound, &cameraPosition.x);
            // Gravity stays off until the flight phase finds the villain at or above the floor.
            gravity = 0;
            oneFrame = 255;
            leapPhase = 2;
            secondCounter = 0;
            break;
        case 2: {
            if (position.y >= floorHeight) {
                gravity = kFlightFall;
                const fx32 brake_radius = fightMode == 1 ? kBrakeRadiusMode1 : kBrakeRadius;
                if (centreDistance < brake_radius && abs32(g - floorHeight) < kBrakeHeight)
                    ApproachLinear(&horzSpeed, 0, kBrakeStep);
                else
                    ApproachLinear(&horzSpeed, kCruise, kCruiseStep);
            }
            if (Gorrak_LandingTest(this)) {
                leapPhase = 3;
                if (!on_mesh) {
                    Gorrak_FallOff(this);
                } else if (fightMode == 2) {
                    action = kMeshLandingAction;
                    actionArgument = kMeshLandingArgument;
                    gravity = kLandedFall;
                }
                // Tested apart from the ground result: in mode 1 this action is set even when the
                // fall-off reaction has just run.
                if (fightMode == 1) {
                    action = kArenaAction;
                    if (const dActor_c* arena = dActor_c::FindWithActorId(kGorrakFireSeaArena, nullptr))
                        arenaSerial = arena->serialId;
                    gravity = kLandedFall;
                }
            }
            Gorrak_UpdateMatrices(this);
            break;
        }
        case 3:
            if (body.anim.IsAtEnd()) {
                // The flag is set again at the top of every call, so it has to be cleared after
                // that, on the leap's last one.
                flags &= ~kGorrakLeapFlag;
                action = 0;
                gravity = kLandedFall;
            }
            break;
        default: break;
    }
    return 1;
}

// The profile is checked before the cast, so null or an actor of another profile gives null.
u8* villain_cap_byte(dActor_c* villain) {
    if (!villain || villain->profileId != kGorrakProfile) return nullptr;
    return &static_cast<Gorrak*>(villain)->capOut;
}
