// The lake creature (Plesko): its creation, frame step, three steps, meshes
// and teardown; and its live step table. The cap is lake_creature_cap.cpp.
#include "src/actors/enemy/lake_creature.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/courses/cave_module_files.h"
#include "src/framework/process_create.h"
#include "src/models/bmd.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kWhole = 4096;
constexpr fx32 kHomeOffset = 2000 * kWhole;
// The ring lies between 1528.0 and 2428.0 from home. kBulge is a plain factor, not fixed point:
// times a wave of 1.0 it gives 400.0. At the extremes the inner edge reaches 1928.0 and the outer
// 2028.0, so the two never cross.
constexpr fx32 kRingInner = 0x5F8000, kRingOuter = 0x97C000, kBulge = 400;
constexpr fx32 kCheckerRadius = 0x1E0000, kCheckerHeight = 0xA0000;
constexpr fx32 kHeadRadius = 0xDC000, kHeadHeight = 0xFA000;
constexpr u32 kHeadFlags = 2, kHeadAttack = 0x20;
constexpr Vec3 kNeckOffset{0, 0x50000, 0x150000};
constexpr fx32 kNeckRadius = 0x60000, kNeckHeight = 0x1B0000;
constexpr u32 kNeckFlags = 2, kNeckAttack = 0x400000;
constexpr fx32 kRiddenSink = 0xA000, kSinkStep = 0x1000;
constexpr fx32 kRiddenSpeed = 0x7000, kSwimSpeed = 0x3800, kSpeedStep = 0x400;
constexpr s16 kTurnStep = 5, kTurnDivisor = 100;
constexpr fx32 kDipDeepest = 0x64000, kDipDown = 0xA000, kDipUp = 0x5000;
constexpr u16 kDipLeastFrames = 150;
constexpr fx32 kClimbReach = 0x88000, kRiderNear = 0x1F4000;
constexpr u8 kClimbKind = 5;
constexpr u32 kBumpSound = 230;
constexpr u16 kPlayer = 191, kCap = 169;
constexpr fx32 kHeadAhead = 150, kHeadDown = 30, kHeadAbove = 140 * kWhole;
constexpr fx32 kNeckAhead = 130 * kWhole, kNeckAbove = 80 * kWhole;

// The product is taken in 64 bits, since two fixed-point distances would overflow 32 before the
// shift.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

SharedFilePtr* file(u16 n) { return cave_module_file(n); }

void* animation(u16 n) {
    SharedFilePtr* f = file(n);
    return f && f->data ? f->data.get() : nullptr;
}

void play_once(Plesko* p, u16 n) {
    if (void* a = animation(n)) p->body.ModelAnim::SetAnim(a, kAnimHold, kWhole, 0);
}

// The seven joints the meshes follow: the model's bone indices, from the
// module's data; null when the build gives none.
const u8* joints() {
    const DataTable<const u8> t = data_table<const u8>("plesko.joints");
    // A table with fewer than seven entries is refused whole, so indexing by mesh number stays in
    // range.
    return t.count >= kPleskoMeshes ? &t[0] : nullptr;
}

u32 bone_count(const Plesko* p) {
    void* f = p->body.data.file.get();
    return f ? bmd_header(f)->bone_count : 0;
}

// The mesh contact callbacks: the rider byte, and the rider when a player
// touches.
void touched(dBgW* mesh, dActor_c* toucher, u8 byte) {
    auto* p = static_cast<Plesko*>(mesh->owner.get());
    if (!p) return;
    p->riderByte = byte;
    if (toucher && toucher->profileId == kPlayer) p->rider = static_cast<Player*>(toucher);
}
// Any toucher sets the rider byte, but the rider pointer is set just for a player, so the byte can
// report contact while rider is null.
void touched_back(dBgW* mesh, dActor_c*, dActor_c* toucher) { touched(mesh, toucher, kPleskoOnBack); }
void touched_neck(dBgW* mesh, dActor_c*, dActor_c* toucher) { touched(mesh, toucher, kPleskoOnNeck); }

// The body matrix: the heading at the position (model units).
void place_body(Plesko* p) {
    Matrix4x3& m = p->body.transform;
    Mtx43::LoadRotationY(&m, p->heading);
    // Model units are an eighth of world units, hence the shift down here and the matching shift
    // up in place_meshes.
    m.m[3][0] = p->position.x >> 3;
    m.m[3][1] = p->position.y >> 3;
    m.m[3][2] = p->position.z >> 3;
}

// Each mesh at its joint: the joint's point in the world and its angles, the
// two points of joint 2 kept for the head.
void place_meshes(Plesko* p) {
    // The pose and the joint matrices are read below, so they have to be brought up to the current
    // animation frame first.
    p->body.ModelAnim::UpdateVerts();
    const u8* j = joints();
    const u32 bones = bone_count(p);
    const ModelBone* pose = p->body.data.bones.get();
    const Matrix4x3* mats = p->body.data.matrices.get();
    Matrix4x3 yaw;
    Mtx43::LoadRotationY(&yaw, p->heading);
    const fx32 s_yaw = sin_of(p->heading), c_yaw = cos_of(p->heading);
    u16 angles[kPleskoMeshes][3] = {};
    for (u32 i = 0; i < kPleskoMeshes; ++i) {
        Vec3 at = p->position;
        // Without a joint table the index becomes the bone count, which fails the range test
        // below. The mesh then stays at the creature's position with zero joint angles.
        const u32 b = j ? j[i] : bones;
        if (b < bones && pose && mats) {
            for (int k = 0; k < 3; ++k) angles[i][k] = pose[b].rotation[k];
            // Mesh 3 adds the angles of joint 2, which an earlier pass of this loop has already
            // filled in, so the order of the meshes matters.
            if (i == 3)
                for (int k = 0; k < 3; ++k) angles[i][k] = u16(angles[i][k] + angles[2][k]);
            const Vec3 local{mats[b].m[3][0], mats[b].m[3][1], mats[b].m[3][2]};
            Vec3 turned;
            Vec3::MulMtx43(&local, &yaw, &turned);
            at = {p->position.x + (turned.x << 3), p->position.y + (turned.y << 3), p->position.z + (turned.z << 3)};
        }
        if (i == 3) {
            // Joint 2's points, with the lift of joint 3's x angle.
            const Vec3 j2{p->meshMatrices[2].m[3][0], p->meshMatrices[2].m[3][1], p->meshMatrices[2].m[3][2]};
            const fx32 s = sin_of(angles[3][0]);
            // The sine is fixed point and the factors are whole numbers. With joint 3's x angle at
            // a quarter turn the head point lies 150.0 ahead and 140.0 - 30.0 = 110.0 above joint
            // 2; at angle 0 it is 140.0 straight above.
            p->headPoint = {j2.x + mul(s_yaw, kHeadAhead * s), j2.y - kHeadDown * s + kHeadAbove,
                            j2.z + mul(c_yaw, kHeadAhead * s)};
            p->neckPoint = {j2.x + mul(s_yaw, kNeckAhead), j2.y + kNeckAbove, j2.z + mul(c_yaw, kNeckAhead)};
        }
        Matrix4x3& m = p->meshMatrices[i];
        Mtx43::LoadRotationY(&m, u16(angles[i][1] + p->heading));
        Mtx43::RotateX(&m, angles[i][0]);
        Mtx43::RotateZ(&m, angles[i][2]);
        m.m[3][0] = at.x;
        m.m[3][1] = at.y;
        m.m[3][2] = at.z;
        // Bits 4 to 10 of filesHeld stand for the seven meshes. During creation the first call
        // comes before those bits are set, so it fills the matrices and leaves the meshes alone.
        if (p->filesHeld & (1u << (4 + i))) dBgW_KcMbg::SetTransform(&p->meshes[i], &m, s16(p->heading));
    }
}

// Near the camera the meshes are in the collision world; far away not.
void keep_meshes(Plesko* p) {
    const bool far = p->actorFlags & kActorBeyondFar;
    for (u32 i = 0; i < kPleskoMeshes; ++i) {
        if (!(p->filesHeld & (1u << (4 + i)))) continue;
        dBgW* m = &p->meshes[i];
        // Registration is checked both ways, so calling this every frame neither adds a mesh twice
        // nor removes one that is not there.
        if (far && dBgW::IsRegistered(m)) dBgW::Unregister(m);
        if (!far && !dBgW::IsRegistered(m)) dBgW::Register(m, p);
    }
}

void start_rise(Plesko* p) {
    p->step = kPleskoRise;
    p->dipPhase = kPleskoLowering;
    p->riseDone = 0;
    play_once(p, kPleskoRiseFile);
}

void release_files(Plesko* p) {
    // filesHeld records what was really loaded: bit 0 the model, bits 1 to 3 the animations, bits
    // 4 to 10 the meshes. The animation order here must match the one in InitResources, or the
    // wrong file is released.
    if (p->filesHeld & 1) SharedFilePtr::Release(file(kPleskoModelFile));
    const u16 anims[3] = {kPleskoDipFile, kPleskoRiseFile, kPleskoSwimFile};
    for (u32 i = 0; i < 3; ++i)
        if (p->filesHeld & (2u << i)) SharedFilePtr::Release(file(anims[i]));
    for (u32 i = 0; i < kPleskoMeshes; ++i)
        if (p->filesHeld & (1u << (4 + i))) SharedFilePtr::Release(file(kPleskoMeshFiles[i]));
    p->filesHeld = 0;
}

}  // namespace

// ---- The steps ----

s32 Plesko_SwimStep(void* self) { return static_cast<Plesko*>(self)->Swim(); }
s32 Plesko_DipStep(void* self) { return static_cast<Plesko*>(self)->Dip(); }
s32 Plesko_RiseStep(void* self) { return static_cast<Plesko*>(self)->Rise(); }

// ---- The ring ----

void Plesko::RingBounds(u16 d, fx32 h, fx32* inner, fx32* outer) {
    *inner = kRingInner;
    *outer = kRingOuter;
    // d is unsigned, so a heading an eighth of a turn off to one side gives 0x2000 and moves the
    // inner edge, while the same angle to the other side gives 0xE000 and moves the outer edge.
    if (d >= 0x4000) *outer += h;
    else *inner += h;
}

u16 Plesko::SwimTarget(u16 heading, u16 yaw_to_home, fx32 distance) {
    // At 2000.0 from home the angle is a quarter turn and the course runs along the circle.
    // Further out it shrinks, to 0x2000 at 4000.0, and steers inward; closer in it passes a
    // quarter turn and steers outward.
    const u16 d = u16(cstd::atan2(kHomeOffset, distance - kHomeOffset));
    // The sign of the heading relative to home picks the side, so the creature keeps circling the
    // way it already goes.
    return s16(u16(heading - yaw_to_home)) < 0 ? u16(yaw_to_home - d) : u16(yaw_to_home + d);
}

// ---- Creation and teardown ----

s32 Plesko::InitResources() {
    // A missing or damaged body file refuses the creation (the creature
    // could neither be drawn nor carry its meshes).
    SharedFilePtr* model = file(kPleskoModelFile);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data || !body.Model::DoSetFile(data, 1, -1)) {
        // Data that loaded but was refused by the model still holds a reference, which must be
        // given back before the creation fails.
        if (data) SharedFilePtr::Release(model);
        std::fprintf(stderr, "[plesko] model %u is missing or damaged: no creature\n", kPleskoModelFile);
        return 0;
    }
    filesHeld = 1;
    const u16 anims[3] = {kPleskoDipFile, kPleskoRiseFile, kPleskoSwimFile};
    for (u32 i = 0; i < 3; ++i) {
        SharedFilePtr* f = file(anims[i]);
        if (f && SharedFilePtr::LoadBCA(f)) filesHeld |= u8(2u << i);
    }
    if (void* swim = animation(kPleskoSwimFile)) body.ModelAnim::SetAnim(swim, 0, kWhole, 0);
    heading = rotation[1];
    // The body and mesh matrices are placed before the meshes are set up, because SetFile is
    // handed these matrices.
    place_body(this);
    place_meshes(this);
    for (u32 i = 0; i < kPleskoMeshes; ++i) {
        SharedFilePtr* f = file(kPleskoMeshFiles[i]);
        void* kcl = f ? SharedFilePtr::LoadKCL(f) : nullptr;
        if (!kcl) continue;
        filesHeld |= u16(1u << (4 + i));
        dBgW_KcMbg::SetFile(&meshes[i], static_cast<const KclFile*>(kcl), &meshMatrices[i], kWhole, s16(heading),
                            nullptr);
        // Meshes 0 and 1 report the back and mesh 2 the neck. Those three also carry what stands
        // on them; meshes 3 to 6 get neither callback.
        if (i < 2) meshes[i].SetTouchCallback(&touched_back);
        if (i == 2) meshes[i].SetTouchCallback(&touched_neck);
        if (i < 3) meshes[i].SetCarryCallback(&MeshRider_CarryPoint);
        dBgW::Register(&meshes[i], this);
    }

    // Home is the spawn point. The creature itself starts 2000.0 along x from it, inside the ring,
    // and a cap made below spawns at that moved position.
    home = position;
    position.x += kHomeOffset;
    dBgCh_Actr::Setup(&checker, this, kCheckerRadius, kCheckerHeight, 0, 0);
    dCcAc_c::Init(&head, this, kHeadRadius, kHeadHeight, kHeadFlags, kHeadAttack);
    dCcAcPos_c::InitWithOwner(&neck, this, &kNeckOffset, kNeckRadius, kNeckHeight, kNeckFlags, kNeckAttack);
    headPoint = neckPoint = position;
    distance = speed = dipDepth = riderSink = 0;
    turnStep = 0;
    frameCounter = capCooldown = 0;
    step = kPleskoSwim;
    dipPhase = kPleskoLowering;
    riderByte = kPleskoNoRider;
    rider = climber = nullptr;
    cap = nullptr;
    wearsCap = 0;
    riseDone = 0;
    bumps = clearedWord = 0;
    gravity = 0;
    velocity = {};

    if ((param & 0xFF) == 1) {
        if (fBase_c* made = Actor::Spawn(kCap, 0, &position, rotation, area, 0xFFFF)) {
            auto* c = static_cast<daPuwakCap_c*>(static_cast<dActor_c*>(made));
            // The two are linked both ways: the cap knows its wearer and the creature its cap. If
            // the spawn fails, cap stays null and wearsCap 0.
            c->wearer = this;
            cap = c;
            wearsCap = 1;
        }
    }
    return 1;
}

s32 Plesko::CleanupResources() {
    // The meshes leave the collision world before their files are released, so none is registered
    // there without its data.
    for (dBgW_KcMbg& m : meshes)
        if (dBgW::IsRegistered(&m)) dBgW::Unregister(&m);
    release_files(this);
    return 1;
}

// ---- The frame ----

s32 Plesko::Behavior() {
    // The sink eases by 1.0 a frame toward 10.0 under contact and back to 0 without it. It reads
    // the byte left by the contacts since the last clearing at the end of this method.
    ApproachLinear(&riderSink, riderByte ? kRiddenSink : 0, kSinkStep);
    Plesko_row::states::RunState(this);

    distance = Vec3::HorzDist(&position, &home);
    yawToHome = u16(Vec3_HorzAngle(&position, &home));
    const u16 d = u16(yawToHome - heading);
    // The bulge follows the swim stroke: the phase is the animation's frame
    // over its length, a whole turn a stroke.
    const u16 frames = body.anim.GetFrameCount();
    // Frame 15 of 60 gives (15 << 16) / 60 = 0x4000, a quarter turn. A frame count of 0 gives
    // phase 0 instead of a division by zero.
    const u16 phase = frames ? u16((u32(body.anim.frame >> 12) << 16) / frames) : 0;
    const fx32 h = mul(sin_of(phase), cos_of(d)) * kBulge;
    fx32 inner, outer;
    RingBounds(d, h, &inner, &outer);
    // A negative r means the creature is inside the ring and keeps its position.
    fx32 r = -1;
    if (distance >= outer) r = outer;
    else if (distance <= inner) r = inner;
    if (r >= 0) {
        // yawToHome points from the creature to home, so going back from home along it by r puts
        // the creature on the ring's edge on the same side.
        position.x = home.x - mul(sin_of(yawToHome), r);
        position.z = home.z - mul(cos_of(yawToHome), r);
    }

    horzSpeed = speed;
    motionAngle[1] = heading;
    velocity.y = 0;
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    // The height is set after the move and the collision check, so it follows home, dip and sink
    // whatever those two did to it.
    position.y = home.y - dipDepth - riderSink;
    rotation[1] = heading;

    // The animation advances before the matrices are built, so body, meshes and head points all
    // show the same frame.
    body.anim.Advance();
    place_body(this);
    place_meshes(this);
    keep_meshes(this);

    // Contact lasts one frame: the touch callbacks must set these again before the next step,
    // which is why a climbing player is kept apart in climber.
    riderByte = kPleskoNoRider;
    rider = nullptr;
    clearedWord = 0;
    return 1;
}

s32 Plesko::Render() {
    if (filesHeld & 1) body.ModelAnim::Render(nullptr);
    return 1;
}

// ---- The steps ----

s32 Plesko::Swim() {
    bool bumped = head.hitOwnerId != 0;
    if (!bumped && neck.hitOwnerId) {
        // The neck counts a bump from a player standing or walking, not one
        // jumping past (the in-air byte is the player's own).
        dActor_c* a = dActor_c::FindWithUniqueId(neck.hitOwnerId);
        bumped = a && a->profileId == kPlayer && !static_cast<Player*>(a)->mAirborne;
    }
    if (bumped) {
        ++bumps;
        turnStep = 0;
        speed = 0;
        play_once(this, kPleskoDipFile);
        dCc_c::ClearHits(&head);
        dCc_c::ClearHits(&neck);
        dipPhase = kPleskoLowering;
        dipDepth = 0;
        frameCounter = 0;
        step = kPleskoDip;
        Sound::PlayBank3(kBumpSound, &cameraPosition.x);
        // Leaving here skips the registration below, and the dip and rise steps do not register
        // the cylinders either, so they are out until swimming resumes.
        return 1;
    }
    u16 target;
    fx32 target_speed;
    if (Player* p = rider.get()) {
        target = p->rotation[1];
        target_speed = kRiddenSpeed;
    } else {
        target = SwimTarget(heading, yawToHome, distance);
        target_speed = kSwimSpeed;
    }
    ApproachLinear(&speed, target_speed, kSpeedStep);
    // The signed 16-bit difference turns the shorter way. A target 0x4000 off asks for 16384 / 100
    // = 163 a frame, which the turn step reaches in 33 frames of 5; a difference under 100 asks
    // for 0.
    ApproachLinearShort(&turnStep, s16(s16(u16(target - heading)) / kTurnDivisor), kTurnStep);
    heading = u16(heading + turnStep);
    motionAngle[1] = heading;

    // The hits were read at the top, so they are cleared before the cylinders are registered for
    // the next check.
    dCc_c::ClearHits(&head);
    dCc_c::ClearHits(&neck);
    dCc_c::Register(&head);
    Matrix4x3 yaw;
    Mtx43::LoadRotationY(&yaw, heading);
    Vec3 offset;
    Vec3::MulMtx43(&kNeckOffset, &yaw, &offset);
    dCcAcPos_c::UpdatePos(&neck, &offset);
    dCc_c::Register(&neck);
    return 1;
}

s32 Plesko::Dip() {
    if (dipPhase == kPleskoLowering) {
        // Going down takes 10 frames of 10.0 to reach 100.0, coming up 20 frames of 5.0.
        dipDepth += kDipDown;
        if (dipDepth >= kDipDeepest) {
            dipDepth = kDipDeepest;
            dipPhase = kPleskoRaising;
        }
    } else if (dipPhase == kPleskoRaising) {
        dipDepth -= kDipUp;
        if (dipDepth <= 0) {
            dipDepth = 0;
            dipPhase = kPleskoDipDone;
        }
    }
    if (body.anim.IsAtEnd()) {
        // Frames count from the end of the dip animation. A player within 500.0 sets the count
        // back to 0 below, so the rise starts on the 151st frame in a row without one.
        ++frameCounter;
        DecIfAbove0_Short(&capCooldown);
        Player* p = rider.get();
        if (!p && frameCounter > kDipLeastFrames) {
            start_rise(this);
        } else if (p && riderByte == kPleskoOnNeck && capCooldown == 0 &&
                   (!cap || !(cap->icon.view.flags & kCapIconShown)) && p->position.y >= headPoint.y &&
                   Vec3::HorzDist(&p->position, &headPoint) <= kClimbReach &&
                   p->StartPickupState(kClimbKind, 0, false)) {
            // StartPickupState comes last in the condition, so the player is asked to change state
            // just when the neck, cap, height and distance tests have all passed.
            start_rise(this);
            climber = p;
        }
    }
    // A player close by keeps it dipped (the rider always is).
    if (Player* near = ClosestPlayer())
        if (Vec3::HorzDist(&position, &near->position) <= kRiderNear) frameCounter = 0;
    return 1;
}

s32 Plesko::Rise() {
    if (!riseDone) {
        // The rise has two parts: wait for its animation to end, then start swimming and release
        // the climber. riseDone keeps the first part from running twice.
        if (!body.anim.IsAtEnd()) return 1;
        riseDone = 1;
        if (void* swim = animation(kPleskoSwimFile)) body.ModelAnim::SetAnim(swim, 0, kWhole, 0);
        if (Player* c = climber.get()) c->EndSpecialKind(kClimbKind);
        return 1;
    }
    // The swim step waits until the climber has really left the climbing state; with no climber it
    // starts on the call after the animation's end.
    if (Player* c = climber.get())
        if (c->IsSpecialStateKind(kClimbKind)) return 1;
    climber = nullptr;
    riseDone = 0;
    step = kPleskoSwim;
    return 1;
}
