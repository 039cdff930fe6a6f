/*
 * Runs a cannon that either fires water bombs by itself or takes the player aboard. The low two
 * parameter bits choose: 2 is the player's cannon, 1 a still one that runs no state, and the
 * others alternate between aiming and firing. The player's cannon waits sunk for a touch, rises,
 * turns, lets the player aim and sinks again. The states change position, angles and recoil, and
 * UpdateBarrel then builds the model's matrix from them, so it has to come after them in the
 * frame. `counter` is shared: firing counts it down, carrying counts it up.
 */
#include "src/actors/common/cannon.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/bomb_services.h"
#include "src/actors/common/walking_bomb.h"
#include "src/actors/common/water_bomb.h"
#include "src/camera/camera.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

constexpr fx32 kOne = 4096;
// 80.0 and 400.0 add up to 480.0, so a cannon that sinks kSinkBelowBase under its base ends
// exactly where InitResources put it.
constexpr fx32 kBaseBelow = 0x50000, kPitBelow = 0x1E0000, kSinkBelowBase = 0x190000;
constexpr fx32 kPlayerRadius = 0x50000, kAutoRadius = 0xA0000, kHeight = 0x12C000;
constexpr fx32 kRange = 0x800000, kShotAbove = 0x80000, kShotSpeed = 100 * kOne, kRideAbove = 0xD0000;
constexpr fx32 kRise = 0xA000, kSink = 0x32000, kShakeRadius = 500 * kOne;
constexpr u32 kCylinderFlags = 0x800004;
constexpr u16 kPitch45 = 8192;
constexpr s32 kAimFrames = 120, kShotFrame = 60;
constexpr u32 kTurnSound = 333, kReadySound = 332, kShotSound = 212, kEnterSound = 331, kAimSound = 334;
constexpr u32 kMuzzleEffects[2] = {7, 8};

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
u32 draw() { return SceneRandom(); }

Player* player_of(dActor_c* a) {
    return a && a->profileId == 191 ? reinterpret_cast<Player*>(a) : nullptr;
}

void camera_target(Player* p, int which) {
    // Only the local player's ride may move the camera.
    if (!p || p->mPlayerNo != GetLocalPlayerIndex()) return;
    auto* camera = static_cast<Camera*>(game_current_camera());
    if (const void* t = cannon_camera_target(which); t && camera) camera->SetState(static_cast<const CameraState*>(t));
}

}  // namespace

// ---- Set-up ----

s32 Cannon::InitResources() {
    if (SharedFilePtr* f = cannon_model_file())
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            filesHeld |= 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    // Keeps the spawn point, since position is lowered below and both heights are measured from
    // here.
    placed = position;
    kind = u8(param & 3);
    counter = 0;
    baseHeight = placed.y - kBaseBelow;
    position.y = baseHeight;
    restYaw = motionAngle[1];
    sequence = 0;
    fx32 radius = kAutoRadius;
    if (kind == 2) {
        actorFlags &= ~kActorNoBehaveFar;
        position.y = placed.y - kPitBelow;
        yawTarget = rotation[2];
        pitchTarget = kPitch45;
        mode = kCannonWaitPlayer;
        radius = kPlayerRadius;
    } else {
        // Behavior runs no state for kind 1, so its pitch is set outright; the targets chosen
        // below do not move it.
        if (kind == 1) rotation[0] = kPitch45;
        pitchTarget = kPitch45;
        yawTarget = rotation[1];
        mode = kCannonAim;
        PickAim();
    }
    dCcAc_c::Init(&cylinder, this, radius, kHeight, kCylinderFlags, 0);
    const WaterBombFiles w = water_bomb_files();
    if (w.bomb && SharedFilePtr::LoadBMD(w.bomb)) filesHeld |= 2;
    if (w.fragment && SharedFilePtr::LoadBMD(w.fragment)) filesHeld |= 4;
    UpdateBarrel();
    return 1;
}

s32 Cannon::CleanupResources() {
    if (filesHeld & 1)
        if (SharedFilePtr* f = cannon_model_file()) SharedFilePtr::Release(f);
    const WaterBombFiles w = water_bomb_files();
    if ((filesHeld & 2) && w.bomb) SharedFilePtr::Release(w.bomb);
    if ((filesHeld & 4) && w.fragment) SharedFilePtr::Release(w.fragment);
    filesHeld = 0;
    return 1;
}

// ---- The frame ----

s32 Cannon::Behavior() {
    // ModeWaitPlayer reads the cylinder's hits, so they are cleared after the state has run.
    if (kind != 1) Cannon_row::states::RunState(this);
    UpdateBarrel();
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

void Cannon::PickAim() {
    // The OR keeps the pitch between 0x1000 and 0x1FFF, 22.5 to just under 45 degrees from the
    // vertical: drawn bits of 0x123 give 0x1123.
    pitchTarget = u16(((draw() >> 16) & 0xFFF) | 0x1000);
    // At most a few draws: the window is 90 degrees wide and only 22.5 of it
    // is refused.
    for (int tries = 0; tries < 64; ++tries) {
        yawTarget = u16(restYaw + ((draw() >> 16) & 0x3FFF) - 0x2000);
        // An accepted yaw is more than 11.25 degrees away, so at 256 a frame the turn takes at
        // least 9 frames. After 64 refusals the last draw stands.
        if (AngleDiffAbs(yawTarget, rotation[1]) > 2048) break;
    }
}

void Cannon::ModeAim() {
    // Taken before the step, so the sound plays on the frame the yaw arrives and not on those
    // spent waiting for the pitch.
    const bool yawWas = rotation[1] == yawTarget;
    const bool pitchThere = StepAngleToward(&rotation[0], pitchTarget, 256);
    const bool yawThere = StepAngleToward(&rotation[1], yawTarget, 256);
    motionAngle[1] = rotation[1];
    if (yawThere && !yawWas) Sound::PlayBank3(kTurnSound, &cameraPosition.x);
    if (pitchThere && yawThere) {
        mode = kCannonFire;
        counter = kAimFrames;
    }
}

void Cannon::ModeFire() {
    // Counts from 120 down to 0 whether or not a player is near, but the shot at 60 and the new
    // aim at 0 need one within 2048.0. With nobody in range on the frame of 60 that shot is
    // skipped; at 0 the cannon waits for someone.
    if (counter > 0) --counter;
    Player* p = ClosestPlayer();
    if (!p || Vec3::Dist(&position, &p->position) >= kRange) return;
    if (counter == 0) {
        mode = kCannonAim;
        PickAim();
        Sound::PlayBank3(kReadySound, &cameraPosition.x);
        return;
    }
    if (counter == kShotFrame) {
        Vec3 at = position;
        at.y += kShotAbove;
        const u16 pitch = rotation[0];
        if (auto* shot = static_cast<dActor_c*>(Actor::Spawn(kProfileWaterBomb, 3, &at, nullptr, area, 0xFFFF))) {
            // Pitch is measured from the vertical: 0 straight up.
            shot->velocity = {0, mul(cos_of(pitch), kShotSpeed), 0};
            // At 30 degrees the 100.0 splits into 86.6 up and 50.0 forward.
            shot->horzSpeed = mul(sin_of(pitch), kShotSpeed);
            shot->motionAngle[1] = motionAngle[1];
            shot->Move(nullptr);
            const Vec3 muzzle = {at.x + 2 * shot->velocity.x, at.y + 2 * shot->velocity.y,
                                 at.z + 2 * shot->velocity.z};
            const s16 axis[3] = {s16(sin_of(motionAngle[1])), 0, s16(cos_of(motionAngle[1]))};
            for (int i = 0; i < 2; ++i)
                muzzleEffects[i] =
                    dPa_c::SpawnOrMove(muzzleEffects[i], kMuzzleEffects[i], muzzle.x, muzzle.y, muzzle.z, axis, nullptr);
        }
        Sound::PlayBank3(kShotSound, &cameraPosition.x);
        recoilSpeed = -0x1800;
        return;
    }
    // After a shot the recoil runs -0x1800, -0x2400, -0x2400, then comes back by 0x800 a frame and
    // is 0 on the eighth. At rest the last line zeroes the speed again each time, so the 0xC00
    // added here does not build up.
    recoil += recoilSpeed;
    recoilSpeed += 0xC00;
    if (recoilSpeed > 0x800) recoilSpeed = 0x800;
    if (recoil >= 0) recoil = recoilSpeed = 0;
}

void Cannon::ModeWaitPlayer() {
    if (!cylinder.hitFlags) return;
    Player* p = player_of(FindWithUniqueId(cylinder.hitOwnerId));
    if (!p) return;
    // A player holding a walking bomb is not taken in: the bomb goes off and the cannon keeps
    // waiting.
    if (dActor_c* held = p->mHeldObj; held && held->profileId == kProfileWalkingBomb) {
        static_cast<daBmb_c*>(static_cast<dEnemyBase_c*>(held))->Explode();
        return;
    }
    if (p->IsInBlockingState() || p->IsInState(ST_CANNON)) return;
    p->ChangeState(ST_CANNON);
    p->mStep = 0;
    camera_target(p, 0);
    cylinder.kind |= 1;
    mode = kCannonCarry;
    sequence = 0;
    player = p;
    Sound::PlayBank3(kEnterSound, &cameraPosition.x);
}

void Cannon::ModeCarry() {
    Player* p = player;
    // The player is pinned 208.0 above the cannon through step 3, but its angles are forced only
    // through step 2, as in step 3 the player's angle steers the cannon.
    if (sequence < 4 && p) {
        p->position = {position.x, position.y + kRideAbove, position.z};
        if (sequence < 3) {
            p->rotation[0] = p->motionAngle[0] = rotation[0];
            p->rotation[1] = p->motionAngle[1] = rotation[1];
            p->rotation[2] = p->motionAngle[2] = 0;
        }
    }
    ++counter;
    switch (sequence) {
        case 0:
            position.y += kRise;
            if (position.y >= baseHeight) {
                position.y = baseHeight;
                sequence = 1;
                counter = 0;
                ShakeCameraNear(this, &position, kShakeRadius);
                Sound::PlayBank3(kReadySound, &cameraPosition.x);
            }
            break;
        case 1:
            // The pause of ten frames is tested first because calling StepAngleToward already
            // turns the cannon.
            if (counter > 10 && StepAngleToward(&rotation[1], yawTarget, 512)) {
                sequence = 2;
                counter = 0;
                Sound::PlayBank3(kTurnSound, &cameraPosition.x);
            }
            motionAngle[1] = rotation[1];
            break;
        case 2:
            if (counter > 10 && StepAngleToward(&rotation[0], kPitch45, 512)) {
                // Step 3 gives up at once unless mStep is 1, so it has to be set here.
                if (p && p->mStep == 0) {
                    p->mStep = 1;
                    camera_target(p, 1);
                }
                Sound::PlayBank3(kAimSound, &cameraPosition.x);
                counter = 0;
                sequence = 3;
            }
            break;
        case 3:
            if (p) rotation[1] = motionAngle[1] = u16(GetPlayerRecordAngle(p->mPlayerNo) + 0x4000);
            if (!p || !p->IsInState(ST_CANNON) || p->mStep != 1) {
                sequence = 4;
                counter = 0;
            }
            break;
        case 4: {
            position.y -= kSink;
            // Both turns are called outside the && so that neither waits for the other. The
            // descent takes 8 frames at 50.0 each, a yaw half a circle off takes 16, so the cannon
            // may sit at the bottom still turning.
            const bool pitchThere = StepAngleToward(&rotation[0], 0, 2048);
            const bool yawThere = StepAngleToward(&rotation[1], restYaw, 2048);
            const fx32 bottom = baseHeight - kSinkBelowBase;
            if (position.y <= bottom) position.y = bottom;
            if (pitchThere && yawThere && position.y <= bottom) {
                cylinder.kind &= ~1u;
                position.y = bottom;
                mode = kCannonWaitPlayer;
                player = nullptr;
                rotation[1] = motionAngle[1] = restYaw;
            }
            break;
        }
        default: sequence = 4; break;
    }
}

// The model follows the cannon; the barrel slides back along its axis by the
// recoil.
void Cannon::UpdateBarrel() {
    Mtx43::LoadRotationY(&model.transform, rotation[1]);
    const u16 pitch = rotation[0];
    // Recoil is zero or negative: at 30 degrees a recoil of -2.25 moves the model about 1.95 down
    // and 1.13 back.
    const fx32 up = mul(cos_of(pitch), recoil) + barrelOffset, forward = mul(sin_of(pitch), recoil);
    model.transform.m[3][0] = (position.x + mul(sin_of(rotation[1]), forward)) >> 3;
    model.transform.m[3][1] = (position.y + up - barrelOffset) >> 3;
    model.transform.m[3][2] = (position.z + mul(cos_of(rotation[1]), forward)) >> 3;
}

s32 Cannon::Render() {
    // Not drawn from the time the player aims until the cannon has sunk and waits again.
    if (mode == kCannonCarry && sequence >= 3) return 1;
    if (!model.data.file) return 1;
    Model::UpdateVerts(&model);
    Model::Render(&model, nullptr);
    return 1;
}

// ---- The C entries of the class's seat ----

