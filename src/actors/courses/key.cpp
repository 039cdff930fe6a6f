// The key and the last star: set-up by variant, the frame with its variant
// routine, the pick-up and the star's touch, the drawing and the clean-up.
#include "src/actors/courses/key.h"

#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_services.h"
#include "src/camera/camera.h"
#include "src/files/shared_file.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/sound/event_music.h"
#include "src/sound/sound_entries.h"

namespace {

// fx32 values carry 12 fraction bits, so 0x1000 is 1.0 and 409600 is 100.0. The distances, speeds
// and scales below are all in this form; read 0x23000 as 35.0 and -0x2000 as -2.0.
constexpr fx32 kOne = 0x1000;
constexpr u32 kPlayOnce = 0x40000000;
constexpr u32 kFreeze = 0x4000000, kHiddenFlag = 0x40000;
constexpr u32 kCylinderOff = 1, kPickupBit = 0x400000;
constexpr fx32 kCylinderRadius = 0x50000, kKeyCylinderHeight = 409600, kStarCylinderHeight = 1024000;
// Bit 0 of these flags is kCylinderOff, so the cylinder starts switched off and a reward cannot be
// touched until its routine calls SetCylinderOn(true).
constexpr u32 kCylinderFlags = 0x800003, kCylinderAttack = 0x8000;
constexpr fx32 kStarCheckerRadius = 0xA0000, kKeyCheckerRadius = 0x48000;
constexpr fx32 kStarScale = 8192, kKeyScale = 0x3000;
constexpr fx32 kKeyRise = 0x23000, kKeyGravity = -0x2000, kTerminal = -204800;
constexpr s16 kStarSpin = 1024, kSpinFloor = 1024, kSpinStepDown = 256;
constexpr u32 kStarSound = 87, kBounceSound = 54, kStarLaunchSound = 115, kStarBounceSound = 116;
constexpr fx32 kLookAbove = 409600, kSparkleAbove = 0x1C000, kSecondAbove = 409600, kPlayerAbove = 0x78000;
constexpr fx32 kThrowTop = 0x190000, kTargetHeight = 409600, kThrowLand = 450560;  // 100.0 and 110.0
constexpr fx32 kNearEdge = -0x1F4000, kShiftX = 0x12C000, kPushZ = 0xC8000;        // -500.0, 300.0, 200.0
constexpr fx32 kStarRise = 0x50000, kStarBounce = 0x41000, kStarHover = 819200, kStarCameraStep = 0x28000;
constexpr fx32 kShadowRadius = 614400, kShadowDepth = 4096000;
constexpr u8 kShadowOpacity = 15;
constexpr u32 kDropSparkle = 129, kPickupSparkleA = 130, kPickupSparkleB = 131;
// One effect for each slot of Key::sparkle; only the last star uses all three at once.
constexpr u32 kStarSparkles[3] = {180, 181, 182};
constexpr fx32 kPickupSparkleDrop = 0x48000;
constexpr s32 kPickupSparkleWord = 35, kStarSparkleScale = 13;
constexpr u16 kStarWait = 70, kLandedWait = 30;
constexpr s32 kKeyMusic = 23;
constexpr s32 kFlightFrames = 30;

Camera* camera() { return as_game_camera(game_current_camera()); }

// The file of a SharedFilePtr, null when it is not loaded.
void* data_of(SharedFilePtr* f) { return f ? f->data.get() : nullptr; }
// The four key animations: the module's references that the pose table
// names for poses 1-4 (null without the table).
SharedFilePtr* key_anim(u32 pose) {
    // The table is indexed by the pose number itself, so entry 0 is never read here and any pose
    // outside 1 to 4 gives null.
    P32<SharedFilePtr>* poses = key_pose_files();
    return poses && pose >= 1 && pose <= 4 ? poses[pose].get() : nullptr;
}
SharedFilePtr* spin_file() { return data_binding<SharedFilePtr>("key.spin_anim_file"); }
SharedFilePtr* star_file() { return data_binding<SharedFilePtr>("key.star_model_file"); }

const Vec3* cylinder_offset(const Key* k) {
    static const Vec3 none{0, 0, 0};
    const Vec3* at = k->IsStar() ? data_binding<const Vec3>("key.star_cylinder_offset")
                                 : data_binding<const Vec3>("key.cylinder_offset");
    return at ? at : &none;
}

// Needs the spin file loaded first. Without its data the model gets no animation, and spinning()
// then stays false, which also leaves the shadow undrawn.
void start_spin(ModelAnim* model) {
    if (void* data = data_of(spin_file())) model->ModelAnim::SetAnim(data, kPlayOnce, kOne, 0);
}
// Whether the model runs the lying (spin) animation: the key is not picked up.
bool spinning(const Key* k) {
    // The test for null data matters: a model without an animation would otherwise match a file
    // that is not loaded.
    void* data = data_of(spin_file());
    return data && k->model.bca.get() == data;
}

Vec3 above(const Vec3& p, fx32 dy) { return {p.x, p.y + dy, p.z}; }

// The horizontal distance and the heading from a point to another.
fx32 horz(const Vec3& from, const Vec3& to) { return Vec3::HorzDist(&from, &to); }
u16 heading(const Vec3& from, const Vec3& to) { return u16(Vec3_HorzAngle(&from, &to)); }

// The handle goes in and the returned one is stored, so calling this each frame with the same slot
// carries one effect along. Setting a slot to 0 lets go of its effect.
void sparkle_at(u32& handle, u32 effect, const Vec3& at) {
    handle = dPa_c::SpawnOrMove(handle, effect, at.x, at.y, at.z, nullptr, nullptr);
}

// Negative input is cut off before the cast, which would turn it into a huge unsigned value.
s32 isqrt(s32 v) { return v > 0 ? s32(Sqrt64(u64(v))) : 0; }

// The fourth 32-bit word of a model file; 0 (with one line, once a key) for
// a file too short to hold it.
s32 model_fourth_word(const u8* file, u8* told) {
    if (!file) return 0;
    // The fourth word takes bytes 12 to 15, hence the least size of 16. The told byte belongs to
    // the key, so the line is printed once though the point is worked out every frame.
    const u32 size = file_extent(file);
    if (size < 16) {
        if (!*told)
            std::fprintf(stderr, "[key] the key's model file (%u bytes) holds no fourth word; the pick-up sparkles stand at its node\n", size);
        *told = 1;
        return 0;
    }
    s32 w;
    std::memcpy(&w, file + 12, sizeof w);
    return w;
}

}  // namespace

// ---- Set-up and clean-up ----

s32 Key::InitResources() {
    // Fixed first, because IsStar(), the model tables and the state table all choose by it.
    variant = u8(param & 7);
    LoadKeyVariantModels(variant);
    // Loaded before either branch, since start_spin reads this file's data.
    if (SharedFilePtr* f = spin_file()) SharedFilePtr::LoadBCA(f);
    KeyVariantModelTables* tables = key_variant_model_tables();
    if (IsStar()) {
        SharedFilePtr* file = star_file();
        void* star = file ? SharedFilePtr::LoadBMD(file) : nullptr;
        // A missing model ends set-up with 0 before the cylinder, checker and shadow are made.
        if (!star || !model.Model::DoSetFile(star, 1, 1)) return 0;
        start_spin(&model);
        classVector = {kStarScale, kStarScale, kStarScale};
        dCcAcPos_c::InitWithOwner(&cylinder, this, cylinder_offset(this), kCylinderRadius, kStarCylinderHeight,
                                  kCylinderFlags, kCylinderAttack);
        dBgCh_Actr::Setup(&checker, this, kStarCheckerRadius, 0, 0, 0);
        gravity = 0;
        // NextSpin leaves exactly 1024 alone, so the star turns at a constant rate.
        spin = kStarSpin;
        Sound::PlayBank3(kStarSound, &cameraPosition.x);
    } else {
        for (u32 pose = 1; pose <= 4; ++pose)
            if (SharedFilePtr* anim = key_anim(pose)) SharedFilePtr::LoadBCA(anim);
        // Set before the returns below, so that CleanupResources gives the four animations back
        // even when a model fails to load.
        animsHeld = 1;
        void* body = tables ? data_of(tables->first[variant].get()) : nullptr;
        if (!body || !model.Model::DoSetFile(body, 1, 1)) return 0;
        // A null table has already led to the return above, as it leaves body null. A null entry
        // here is normal: that variant has no extra part.
        if (SharedFilePtr* extra = tables->second[variant].get()) {
            void* part = data_of(extra);
            if (!part || !second.Model::DoSetFile(part, 1, -1)) return 0;
            hasSecond = 1;
        }
        start_spin(&model);
        classVector = {kKeyScale, kKeyScale, kKeyScale};
        velocity.y = kKeyRise;
        dCcAcPos_c::InitWithOwner(&cylinder, this, cylinder_offset(this), kCylinderRadius, kKeyCylinderHeight,
                                  kCylinderFlags, kCylinderAttack);
        dBgCh_Actr::Setup(&checker, this, kKeyCheckerRadius, 0, 0, 0);
        gravity = kKeyGravity;
        // From 0, NextSpin raises the spin to 1024 in the first frame, unless another speed has
        // been written by then.
        spin = 0;
    }
    shadow.InitCylinder();
    checker.SetFlag80();
    // The last star measures its bounce height and its hover height from this point.
    home = position;
    counter = 0;
    step = 0;
    terminalVelocity = kTerminal;
    phase = 0;
    collector = nullptr;
    sparkle[0] = sparkle[1] = sparkle[2] = 0;
    // Only a key made during stage set-up clears the bit; one spawned later leaves it as it
    // stands.
    if (!stage_setup_done()) ClearEventBit(kKeyEventBit);
    return 1;
}

s32 Key::CleanupResources() {
    ReleaseBossFiles(variant);
    // The count is tested before each release here, so a file that nobody holds is not released
    // again.
    if (SharedFilePtr* f = spin_file(); f && f->ref_count) SharedFilePtr::Release(f);
    if (IsStar()) {
        // The star model taken at set-up is given back too, or each last star
        // would keep one more reference of it.
        if (SharedFilePtr* f = star_file(); f && f->ref_count) SharedFilePtr::Release(f);
    } else if (animsHeld) {
        for (u32 pose = 1; pose <= 4; ++pose)
            if (SharedFilePtr* f = key_anim(pose); f && f->ref_count) SharedFilePtr::Release(f);
        animsHeld = 0;
    }
    ClearEventBit(kKeyEventBit);
    return 1;
}

// ---- The frame ----

s32 Key::Behavior() {
    // Phase 0 is the whole life before a pick-up: moving, variant routine and collision. Once the
    // phase is nonzero, none of that runs and only the pose animation is played out.
    if (phase == 0) {
        // A nonzero result takes up the frame: no spin, no movement and no routine, and the
        // cylinder is not registered, so it collects no new touches.
        if (StepHeld(&checker) != 0) {
            UpdateMatrices();
            dCc_c::ClearHits(&cylinder);
            return 1;
        }
        spin = NextSpin(spin);
        // The yaw is a 16-bit angle, and the unsigned sum wraps at a full turn.
        rotation[1] = u16(rotation[1] + u16(spin));
        Move(nullptr);
        // Must come before ClearHits, because the routines read this frame's touch from the
        // cylinder through Toucher(). The cylinder is then moved to the new position and
        // registered for the next hits.
        Key_row::states::RunState(this);
        UpdateMatrices();
        dCc_c::ClearHits(&cylinder);
        dCcAcPos_c::UpdatePos(&cylinder, cylinder_offset(this));
        dCc_c::Register(&cylinder);
        return 1;
    }
    if (phase == kKeyPickupPhase) {
        // The key rides on the player who took it, copying position and yaw every frame.
        if (Player* p = collector.get()) {
            position = p->position;
            rotation[1] = p->rotation[1];
        }
        if (!model.anim.IsAtEnd()) {
            const Vec3 at = PickupSparklePoint();
            sparkle_at(sparkle[0], kPickupSparkleA, at);
            sparkle_at(sparkle[1], kPickupSparkleB, at);
        }
    }
    model.anim.Advance();
    UpdateMatrices();
    // A finished animation destroys a KEY actor unless it is pose 1's, which is held at its end.
    // Without the pose table there is nothing to compare with, and any finished animation destroys
    // it.
    SharedFilePtr* first = key_anim(1);
    if (model.anim.IsAtEnd() && profileId == kProfileKeyActor &&
        (!first || model.bca.get() != data_of(first)))
        MarkForDestruction();
    return 1;
}

Vec3 Key::PickupSparklePoint() {
    Vec3 node{0, 0, 0};
    // Matrix translations are kept at an eighth of world scale, so they are multiplied by 8 to
    // undo the shift in UpdateMatrices. The unsigned product wraps instead of overflowing a signed
    // value.
    if (const Matrix4x3* first = model.data.matrices.get())
        node = {fx32(u32(first->m[3][0]) * 8), fx32(u32(first->m[3][1]) * 8), fx32(u32(first->m[3][2]) * 8)};
    Vec3 at{};
    Vec3::RotateYAdd(&at, &position, rotation[1], &node);
    // The fourth word times 35, less 72.0. A word of 4096 (1.0) gives 35.0 - 72.0, a point 37.0
    // below the turned node.
    at.y += kPickupSparkleWord * model_fourth_word(model.data.file.get(), &shortFileTold) - kPickupSparkleDrop;
    return at;
}

void Key::UpdateMatrices() {
    Mtx43::LoadRotationY(&model.transform, rotation[1]);
    // World positions are shifted down by 3 for the matrix: 800.0 is stored as 100.0. Whatever
    // reads a point back from a matrix must multiply by 8.
    model.transform.m[3][0] = position.x >> 3;
    model.transform.m[3][1] = position.y >> 3;
    model.transform.m[3][2] = position.z >> 3;
    if (phase == 0 && hasSecond) {
        Mtx43::LoadRotationY(&second.transform, rotation[1]);
        second.transform.m[3][0] = position.x >> 3;
        second.transform.m[3][1] = (position.y + kSecondAbove) >> 3;
        second.transform.m[3][2] = position.z >> 3;
    }
    // The shadow follows only while the spin animation is set, so it is no longer updated once a
    // pick-up pose replaces that animation.
    if (spinning(this)) {
        Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
        dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowRadius, kShadowDepth, kShadowOpacity);
    }
}

s32 Key::Render() {
    if (actorFlags & kHiddenFlag) return 1;
    // After the pick-up the model is drawn without a scale and without the extra part; before it,
    // a key is drawn at 3.0 and the star at 2.0.
    if (phase != 0) {
        model.ModelAnim::Render(nullptr);
        return 1;
    }
    model.ModelAnim::Render(&classVector.x);
    if (hasSecond) Model::Render(&second, &classVector.x);
    return 1;
}

// ---- The shared steps ----

void Key::Freeze() {
    // The same bit goes into the key's own flags and the game-wide mask. Both have to be cleared
    // again, so each routine that freezes must reach Unfreeze, directly or through GiveCameraBack.
    actorFlags |= kFreeze;
    actor_flag_mask() |= kFreeze;
}

void Key::Unfreeze() {
    actorFlags &= ~kFreeze;
    actor_flag_mask() &= ~kFreeze;
}

void Key::TakeCamera() {
    if (Camera* c = camera()) {
        // The two points are saved before the routine starts to aim the camera; GiveCameraBack
        // restores exactly these.
        savedTarget = c->mTarget;
        savedEye = c->mEye;
        c->mFlags |= kCamFrozen;
    }
    camera_release_blend();
}

void Key::GiveCameraBack() {
    if (Camera* c = camera()) {
        c->mTarget = savedTarget;
        c->mEye = savedEye;
        c->mFlags &= ~kCamFrozen;
    }
    // Runs even without a camera, so the world does not stay frozen.
    Unfreeze();
}

void Key::LookAt(const Vec3& point) {
    if (Camera* c = camera()) c->mTarget = point;
}

void Key::SetCylinderOn(bool on) {
    // The bit means off, so switching on clears it.
    if (on) cylinder.kind &= ~kCylinderOff;
    else cylinder.kind |= kCylinderOff;
}

Player* Key::Toucher() const {
    // The hit holds only an owner id, so the actor is looked up anew and may be gone. The profile
    // is checked before the cast, as other actors can touch the cylinder too.
    if (!(cylinder.hitFlags & kPickupBit) || !cylinder.hitOwnerId) return nullptr;
    dActor_c* a = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    return a && a->profileId == kPlayerProfile ? static_cast<Player*>(a) : nullptr;
}

// ---- The routines ----

s32 Key::StateRoutine(u32 cell) {
    // Every entry of the state table calls here with its own cell number, which is the variant;
    // those without a routine of their own fall to StepDrop.
    if (cell == kKeyThrownVariant) return StepThrownToSpot();
    if (cell == kKeyLastStarVariant) return StepLastStar();
    return StepDrop();
}

s32 Key::StepDrop() {
    // Refreshes the landed and on-ground bits that step 1 reads below.
    dBgCh_Actr::Check(&checker);
    switch (step) {
    case 0:
        Freeze();
        TakeCamera();
        LookAt(above(position, kLookAbove));
        step = 1;
        return 1;
    case 1:
        LookAt(above(position, kLookAbove));
        sparkle_at(sparkle[0], kDropSparkle, above(position, kSparkleAbove));
        // Landed is tested before on-ground, so a frame with both bits set still bounces. Each
        // landing returns half the speed: falling at 20.0 becomes rising at 10.0. The key counts
        // as lying only in a frame on the ground without a new landing.
        if (checker.state & kActrLanded) {
            velocity.y = -velocity.y / 2;
            Sound::PlayBank3(kBounceSound, &cameraPosition.x);
        } else if (checker.state & kActrOnGround) {
            // Only now can the player act and the key be touched: the freeze ends, the cylinder
            // goes on and the falling sparkle is let go.
            GiveCameraBack();
            SetCylinderOn(true);
            sparkle[0] = 0;
            step = 2;
        }
        return 1;
    case 2:
        if (Player* p = Toucher()) {
            PickUp(p);
            step = 3;
        }
        return 1;
    default: return 1;
    }
}

s32 Key::StepThrownToSpot() {
    if (step < 3) sparkle_at(sparkle[0], kDropSparkle, above(position, kSparkleAbove));
    // In steps 0 and 1 the ground is not checked, so the thrown key follows its arc whatever lies
    // in between.
    if (step >= 2) dBgCh_Actr::Check(&checker);
    switch (step) {
    case 0: {
        Freeze();
        TakeCamera();
        Player* p = ClosestPlayer();
        // With no player the key's own position stands in, both for the camera and for the landing
        // point.
        const Vec3 player = p ? p->position : position;
        if (Camera* c = camera()) {
            c->mTarget = above(position, kLookAbove);
            c->mEye = above(player, kPlayerAbove);
        }
        target = ThrowTarget(player);
        LaunchToward(&target, kThrowTop);
        step = 1;
        return 1;
    }
    case 1:
        LookAt(above(position, kSparkleAbove));
        // Less than one frame's travel is left, so another step would overshoot. The key is set on
        // the target's x and z at height 110.0 and starts a fresh hop with the ordinary rise and
        // gravity, replacing the values LaunchToward chose.
        if (horz(position, target) < horzSpeed) {
            position.x = target.x;
            position.z = target.z;
            position.y = kThrowLand;
            velocity.y = kKeyRise;
            gravity = kKeyGravity;
            horzSpeed = 0;
            step = 2;
        }
        return 1;
    case 2:
        if (checker.state & kActrLanded) {
            velocity.y = -velocity.y / 2;
            Sound::PlayBank3(kBounceSound, &cameraPosition.x);
            step = 3;
            // The cylinder is on from here, but touches are not read until step 4, after the
            // camera has been given back.
            SetCylinderOn(true);
            sparkle[0] = 0;
            counter = 0;
            key_game_words().keyLanded = 1;
        }
        return 1;
    case 3:
        // The counter was zeroed at the landing, so the camera returns in the 31st frame of this
        // step.
        if (++counter > kLandedWait) {
            GiveCameraBack();
            step = 4;
        }
        return 1;
    case 4:
        if (Player* p = Toucher()) {
            PickUp(p);
            step = 5;
        }
        return 1;
    case 5:
        if (Player* p = collector.get()) {
            position = p->position;
            rotation[1] = p->rotation[1];
        }
        model.anim.Advance();
        if (model.anim.IsAtEnd()) step = 6;
        return 1;
    default: return 1;
    }
}

s32 Key::StepLastStar() {
    const Vec3 origin{0, 0, 0};
    switch (step) {
    case 0:
        Freeze();
        TakeCamera();
        starCameraPoint = savedTarget;
        Sound::SetMusicFadeTarget(0, sound_entry_state().music_.musicVolume / 15);
        step = 1;
        break;
    case 1:
        // The star hangs still for its wait and launches in the 70th frame of this step.
        if (++counter >= kStarWait) {
            counter = 0;
            Sound::PlayBank3(kStarLaunchSound, &cameraPosition.x);
            velocity.y = kStarRise;
            // The speed covers the distance to the origin in 80 frames: from 1600.0 away it is
            // 20.0 a frame.
            horzSpeed = horz(position, origin) / 80;
            motionAngle[1] = heading(position, origin);
            gravity = kKeyGravity;
            bounced = 0;
            Sound::RestoreBgmVolume();
            step = 2;
        }
        break;
    case 2: {
        const Vec3 goal = above(position, kLookAbove);
        // The camera's point closes on the star by up to 40.0 a frame on each axis, starting from
        // the target saved in step 0, so the view swings over instead of jumping.
        ApproachLinear(&starCameraPoint.x, goal.x, kStarCameraStep);
        ApproachLinear(&starCameraPoint.y, goal.y, kStarCameraStep);
        ApproachLinear(&starCameraPoint.z, goal.z, kStarCameraStep);
        LookAt(starCameraPoint);
        ApproachLinear(&position.x, 0, horzSpeed);
        ApproachLinear(&position.z, 0, horzSpeed);
        // Both tests are for a falling star only. The first fall below home bounces it at 65.0,
        // which against a gravity of -2.0 climbs past 1000.0; it therefore meets the hover height
        // of 200.0 on the way down, where it is stopped for good.
        if (velocity.y < 0) {
            if (!bounced && position.y < home.y) {
                position.y = home.y;
                velocity.y = kStarBounce;
                horzSpeed = 0;
                bounced = 1;
                Sound::PlayBank3(kStarBounceSound, &cameraPosition.x);
            } else if (bounced && position.y < home.y + kStarHover) {
                position.y = home.y + kStarHover;
                step = 3;
                SetCylinderOn(true);
                velocity.y = 0;
                gravity = 0;
                counter = 0;
                // Unlike GiveCameraBack, this does not restore the saved points: the camera is
                // released looking at the star.
                if (Camera* c = camera()) c->mFlags &= ~kCamFrozen;
                Unfreeze();
            }
        }
        break;
    }
    case 3:
        if (Player* p = Toucher()) CollectStar(p);
        break;
    default: break;
    }
    // The three sparkles are placed in every step, at the model's first node turned by the yaw.
    // The lift is 13 times the scale, so the star's 2.0 gives 26.0.
    Vec3 node{0, 0, 0};
    if (const Matrix4x3* first = model.data.matrices.get())
        node = {fx32(u32(first->m[3][0]) * 8), fx32(u32(first->m[3][1]) * 8), fx32(u32(first->m[3][2]) * 8)};
    Vec3 at{};
    Vec3::RotateYAdd(&at, &position, rotation[1], &node);
    at.y += kStarSparkleScale * classVector.x;
    for (u32 i = 0; i < 3; ++i) sparkle_at(sparkle[i], kStarSparkles[i], at);
    return 1;
}

// A spin of 1500 goes to 1244, then 988, and stays there, since it is neither above 1024 nor 0. A
// negative spin is left unchanged.
s16 Key::NextSpin(s16 s) {
    if (s > kSpinFloor) s = s16(s - kSpinStepDown);
    return s == 0 ? kSpinFloor : s;
}

Vec3 Key::ThrowTarget(const Vec3& player) {
    // A player at x 0, z 50.0 gives x -300.0 and z -50.0. That z is within 200.0 of the middle, so
    // it is pushed to -250.0, away from 0 on its own side. A player at z 0 gives -200.0.
    Vec3 t{player.x >= kNearEdge ? player.x - kShiftX : player.x, kTargetHeight, -player.z};
    if (t.z > -kPushZ && t.z < kPushZ) t.z += player.z < 0 ? kPushZ : -kPushZ;
    return t;
}

// Splits 30 frames between the two sides of an arc whose top is h above the higher end. Fall time
// grows with the square root of height, so the side of height h gets d frames and the side of h
// plus rise gets the rest. With level ends and h 400.0, root is 1280 and d is 15; gravity comes to
// about -3.56 and the launch speed to about 53.3.
void Key::LaunchToward(const Vec3* to, fx32 h) {
    const fx32 rise = to->y > position.y ? to->y - position.y : position.y - to->y;
    const s32 root = isqrt(h);
    const s32 below = isqrt(h + rise) + root;
    // Both divisions are guarded: a height of 0 gives d 0 and no gravity instead of a division by
    // zero.
    const s32 d = below > 0 ? kFlightFrames * root / below : 0;
    gravity = d > 0 ? fx32(-2 * s64(h) / (s64(d) * d)) : 0;
    const fx32 g = gravity < 0 ? -gravity : gravity;
    // Toward a lower target the climb is the short side, of d frames; toward a level or higher one
    // it is the long side, of 30 - d.
    velocity.y = to->y < position.y ? g * (d + 1) : g * (kFlightFrames - d);
    terminalVelocity = kTerminal;
    horzSpeed = horz(position, *to) / kFlightFrames;
    motionAngle[1] = heading(position, *to);
}

// ---- Pick-up and touch ----

void Key::PickUp(Player* p) {
    // Variant v takes bit v + 1 of the save word: variant 0 sets 2, variant 3 sets 16.
    const u32 bit = (1u << variant) << 1;
    if (u32* w = save_flag_word(1)) {
        // Tested before the bit is set, so a key already owned is not reported as new. Without a
        // save word nothing is recorded, but the pick-up still plays.
        if (!(*w & bit)) key_game_words().newKey = 1;
        *w |= bit;
    }
    if (!IsStar()) {
        p->StartPickupState(3, 0, false);
        Sound::PlayBgm(kKeyMusic);
    }
    // The nonzero pose is what moves Behavior to its second half, so the variant routine does not
    // run in later frames.
    Key::SetPose(this, kKeyPickupPhase);
    collector = p;
    position = p->position;
    // Render skips a hidden actor, so a key hidden at this moment would play its pick-up unseen.
    actorFlags &= ~kHiddenFlag;
    rotation[1] = p->rotation[1];
    SetEventBit(kKeyEventBit);
}

// Unlike PickUp, this writes no save bit and plays no animation on the star, which goes at once.
// CleanupResources clears the event bit set here.
void Key::CollectStar(Player* p) {
    // The star-collect state is the Player's three-part pose, which the
    // game's ending takes over from.
    p->ChangeState(ST_POSE);
    SetEventBit(kKeyEventBit);
    MarkForDestruction();
}

// Being eaten counts as a touch, whatever step the routine is in. Without an eater nothing
// happens, and the result is 0 in every case.
s32 Key::OnTurnIntoEgg(Player* eater) {
    if (!eater) return 0;
    if (IsStar()) CollectStar(eater);
    else PickUp(eater);
    return 0;
}

// ---- What the spawn helpers ask of a key ----

bool key_record(dActor_c* actor, KeyRecord* out) {
    // The profile is checked before the cast; for null or any other actor, out is left untouched.
    // The record points at the key's own model and phase, so writes through it change the key, and
    // it must not outlive the actor.
    if (!actor || (actor->profileId != kProfileKeyActor && actor->profileId != kProfileLastStar)) return false;
    Key* k = static_cast<Key*>(actor);
    *out = {&k->model, &k->phase, k->variant};
    return true;
}
