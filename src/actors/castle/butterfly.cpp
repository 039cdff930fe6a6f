/*
 * Runs one butterfly as a state machine: InitResources loads the files and picks the first state,
 * and Behavior calls one state routine a frame, then sets the matrix and shadow of whichever model
 * Render will draw. Ordinary butterflies (form 0) cycle between idling, following and returning
 * home, and move themselves inside those routines. Trio members (forms 1 to 3) only set angles and
 * speed there; Behavior turns these into a velocity and advances timer, the clock their states
 * read and reset on each change.
 */
#include "src/actors/castle/butterfly.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/grounds_services.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"

namespace {

// Lengths and speeds carry 12 fraction bits, so 0x32000 is 50 units and 0x7800 is 7.5; the ranges
// below are plain whole numbers.
constexpr fx32 kOne = 4096, kSize = 0x32000, kCylinderHeight = 0x64000, kOrdinarySpeed = 0x7800;
constexpr fx32 kLeaveHome = 0x4B0000, kFlutterSpeed = 0x8000, kFlutterStep = 0x800, kBombSpeed = 0x14000;
constexpr fx32 kBombStep = 0x1000, kHalfSize = 0x800, kGrow = 64, kAboveHome = 0x32000;
constexpr fx32 kShadowRadius = 0x14000, kShadowDepth = 0x12C000, kBombShadowRadius = 0x64000;
constexpr u32 kCylinderFlags = 0x200000, kIdleFlag = 0x10000;
constexpr s32 kNoticeRange = 1000, kGiveUpRange = 3000, kTrioRange = 200, kTrioLeaveRange = 1500;
constexpr u16 kProfileOneUp = 276, kProfilePlayer = 191, kNoSlot = 0xFFFF;
constexpr u32 kTransformAt = 20, kFlutterHome = 60, kTransformAfter = 110, kPulseAfter = 120, kBombLife = 157;
constexpr Vec3 kCylinderOffset = {0, -kSize, 0};

// Bits of filesHeld.
constexpr u8 kHeldModel = 1, kHeldAnim = 2, kHeldBomb = 4, kHeldExtra = 8;  // extra: two bits

// The product is formed in 64 bits because it can outgrow 32 before the shift: 0x8000 (8.0) times
// 0x800 (0.5) gives 0x4000 (4.0).
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
u32 rnd() { return SceneRandom(); }

const dActor_c* closest(Butterfly* b) { return reinterpret_cast<const dActor_c*>(b->ClosestPlayer()); }

// Lands exactly on the target instead of stepping past it: 0x7C00 with target 0x8000 and step
// 0x800 gives 0x8000.
void move_toward(fx32* speed, fx32 target, fx32 step) {
    if (*speed < target) *speed = *speed + step > target ? target : *speed + step;
    else if (*speed > target) *speed = *speed - step < target ? target : *speed - step;
}

SharedFilePtr* own_file(u16 id) { return castle_file_handle(id); }

// The files beside its own model and animation, as the game's data gives
// them: the bomb form's model and the two further shared files the course
// objects keep with them (null: none carried).
struct ButterflyFiles {
    SharedFilePtr* bomb;
    SharedFilePtr* extra[2];
};
ButterflyFiles butterfly_files() {
    return {data_binding<SharedFilePtr>("grounds.butterfly.bomb_model"),
            {data_binding<SharedFilePtr>("grounds.butterfly.shared_file_1"),
             data_binding<SharedFilePtr>("grounds.butterfly.shared_file_2")}};
}

}  // namespace

s32 Butterfly::InitResources() {
    const ButterflyFiles files = butterfly_files();
    SharedFilePtr* model = own_file(kButterflyModelFile);
    SharedFilePtr* anim = own_file(kButterflyAnimFile);
    void* model_data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    // A bit is set only once its load has succeeded, so every early return 0 leaves an exact
    // record of what CleanupResources must release.
    if (model_data) filesHeld |= kHeldModel;
    void* anim_data = anim ? SharedFilePtr::LoadBCA(anim) : nullptr;
    if (anim_data) filesHeld |= kHeldAnim;
    void* bomb_data = files.bomb ? SharedFilePtr::LoadBMD(files.bomb) : nullptr;
    if (bomb_data) filesHeld |= kHeldBomb;
    bool extras = true;
    for (int i = 0; i < 2; ++i) {
        if (files.extra[i] && SharedFilePtr::Load(files.extra[i]))
            filesHeld |= u8(kHeldExtra << i);
        else
            extras = false;
    }
    // Any file missing: no butterfly (CleanupResources gives back what was taken).
    if (!model_data || !anim_data || !bomb_data || !extras) return 0;
    if (!this->model.Model::DoSetFile(model_data, 1, -1)) return 0;
    this->model.ModelAnim::SetAnim(anim_data, 0, kOne, 0);
    shadow.ShadowModel::InitCylinder();
    if (!bomb.Model::DoSetFile(bomb_data, 1, -1)) return 0;
    bombShadow.ShadowModel::InitCylinder();

    dBgCh_Actr::Setup(&checker, this, kSize, kSize, 0, 0);
    dCcAcPos_c::InitWithOwner(&cylinder, this, &kCylinderOffset, kSize, kCylinderHeight, kCylinderFlags, 0);
    if (Kind() == 0) {
        form = 0;
        horzSpeed = kOrdinarySpeed;
        timer = (rnd() >> 16) % 100;
        // Size 0 or 1 means a lone butterfly, which has nothing to spawn and idles at once.
        state = (param & 0xF) < 2 ? kButterflyIdle : kButterflySpawnGroup;
    } else {
        state = kButterflyTrioStart;
    }
    home = position;
    // The frame number is shifted into 12-bit fixed point; the test on the count also prevents a
    // remainder by zero.
    if (const u16 frames = this->model.anim.GetFrameCount()) this->model.anim.frame = fx32(rnd() % frames) << 12;
    formScale = kOne;
    classVector = {kOne, kOne, kOne};
    visible = 1;
    return 1;
}

s32 Butterfly::CleanupResources() {
    const ButterflyFiles files = butterfly_files();
    if (filesHeld & kHeldModel) SharedFilePtr::Release(own_file(kButterflyModelFile));
    if (filesHeld & kHeldAnim) SharedFilePtr::Release(own_file(kButterflyAnimFile));
    if ((filesHeld & kHeldBomb) && files.bomb) SharedFilePtr::Release(files.bomb);
    for (int i = 0; i < 2; ++i)
        if ((filesHeld & (kHeldExtra << i)) && files.extra[i]) SharedFilePtr::Release(files.extra[i]);
    // Cleared so that a second call releases nothing twice.
    filesHeld = 0;
    return 1;
}

// ---- The ordinary butterflies ----

void Butterfly::SpawnGroup() {
    const u32 n = param & 0xF;
    u16 rotation[3] = {this->rotation[0], this->rotation[1], this->rotation[2]};
    // Counting from 1 makes this butterfly one of the n: size 5 spawns 4. Those get parameter 0,
    // hence kind 0 and size 0, so they start idle and spawn no more.
    for (u32 i = 1; i < n; ++i) {
        // Gives -100 to +90 units in steps of 10, as for z; the height offset runs from 0 to 78.
        const fx32 ox = fx32(rnd() % 20) * 0xA000 - 0x64000;
        const fx32 oy = fx32(rnd() % 40) * 0x2000;
        const fx32 oz = fx32(rnd() % 20) * 0xA000 - 0x64000;
        const Vec3 at = {position.x + ox, position.y + oy, position.z + oz};
        rotation[1] = u16(rotation[1] + (rnd() & 0x1FFFF));
        Actor::Spawn(kProfileButterfly, 0, &at, rotation, area, kNoSlot);
    }
    state = kButterflyIdle;
}

void Butterfly::Idle() {
    if (!IsClosestPlayerWithin(kNoticeRange)) return;
    state = kButterflyFollow;
    motionAngle[1] = HorzAngleToCPlayer();
}

void Butterfly::Sway() {
    // Positive pitch points down, hence the subtraction. The bob makes one full turn as sway runs
    // from 0 to 100: at 0 it lowers by 5 units, at 25 it adds nothing, at 50 it raises by 5.
    position.y -= mul(sin_of(motionAngle[0]), horzSpeed) + 5 * cos_of(u16(u32(sway) * 65536 / 100));
    sway = u8(sway >= 100 ? 0 : sway + 1);
}

void Butterfly::Follow() {
    const dActor_c* p = closest(this);
    if (!p) return;
    // This measures the player's distance from home, not the butterfly's. Beyond 1200 units the
    // state changes, but the rest of this frame's following still runs.
    if (Vec3::HorzDist(&p->position, &home) > kLeaveHome) state = kButterflyReturnHome;
    const fx32 c = sway;
    // The bob counter also shifts the aim, by up to 125 units on x and z, and lifts the height
    // aimed for from 64 units above the player at 0 to 189 at 100, so the path weaves.
    const Vec3 aim = {p->position.x + c * 0x1400, p->position.y, p->position.z + c * 0x1400};
    StepAngleToward(&motionAngle[1], u16(Vec3_HorzAngle(&position, &aim)), 0x300);
    const Vec3 above = {p->position.x, p->position.y + (c * 0x5000 + 0x100000) / 4, p->position.z};
    StepAngleToward(&motionAngle[0], u16(Vec3_VertAngle(&position, &above)), 0x500);
    Move(nullptr);
    Sway();
}

void Butterfly::ReturnHome() {
    StepAngleToward(&motionAngle[1], u16(Vec3_HorzAngle(&position, &home)), 0x800);
    StepAngleToward(&motionAngle[0], u16(Vec3_VertAngle(&position, &home)), 80);
    Move(nullptr);
    Sway();
    // Arriving home does not end this state; only the player's leaving the range does, and the
    // butterfly is then put exactly on its home.
    if (!IsClosestPlayerNear(kGiveUpRange)) {
        position = home;
        state = kButterflyIdle;
    }
}

// ---- The trio ----

void Butterfly::TrioStart() {
    // A spawned member finds its form here (64 gives 1, 128 gives 2, 192 gives 3) and so skips
    // both the wait for a player and the spawning, which would otherwise repeat without end.
    const u8 preset = u8((param >> 6) & 3);
    if (preset) {
        form = preset;
    } else {
        if (!IsClosestPlayerNear(kTrioRange)) return;
        // Exactly one of the three becomes the one-up: the leader if k is 0, else spawned member
        // k. With kind 2 and k = 1, the first member gets 64 (one-up), the second 128 (bomb), and
        // the leader is a bomb.
        const u32 k = rnd() % 3, kind = Kind();
        const u32 others = kind == 2 ? 128 : 192;
        for (u32 d = 1; d <= 2; ++d)
            Actor::Spawn(kProfileButterfly, (param & 0x30) | (d == k ? 64 : others), &position, rotation,
                         area, kNoSlot);
        form = k == 0 ? kFormOneUp : kind == 2 ? kFormBomb : kFormFlutter;
    }
    randomYaw = u16(rnd());
    motionAngle[1] = u16(randomYaw + (rnd() & 0x3FFF));
    timer = 0;
    state = kButterflyTrioFlutter;
    // Starts at 15 to just under 30 units a frame, a burst that TrioFlutter then brings down to 8
    // by half a unit a frame.
    horzSpeed = fx32(((rnd() & 0xFFF) | 0x1000) * 15);
}

void Butterfly::TrioFlutter() {
    if (!IsClosestPlayerNear(kTrioLeaveRange)) {
        MarkForDestruction();
        return;
    }
    // The flutter-only form never passes this test, so it stays in this state until the player is
    // out of range.
    if (timer > kTransformAfter && IsClosestPlayerNear(kTrioRange) && (form == kFormOneUp || form == kFormBomb)) {
        actorFlags &= ~kIdleFlag;
        horzSpeed = 0;
        timer = 0;
        state = kButterflyTransform;
        return;
    }
    move_toward(&horzSpeed, kFlutterSpeed, kFlutterStep);
    // The first 60 frames steer back towards home; after that each member keeps to its own random
    // heading.
    const u16 heading = timer < kFlutterHome ? u16(Vec3_HorzAngle(&position, &home)) : randomYaw;
    StepAngleToward(&motionAngle[1], heading, s32(400 + rnd() % 800));
    // The ceiling is drawn anew each frame, 50 to just under 100 units above home, so the switch
    // between climbing (0xE000) and sinking (0x2000) comes irregularly.
    const fx32 ceiling = home.y + fx32(rnd() & 0xFFF) * 50 + kAboveHome;
    StepAngleToward(&motionAngle[0], position.y < ceiling ? 0xE000 : 0x2000, 400);
}

void Butterfly::Transform() {
    // Tested for equality so that the change happens once. The one-up ends here; the bomb switches
    // models at scale 0.
    if (timer == kTransformAt) {
        if (form == kFormOneUp) {
            Actor::Spawn(kProfileOneUp, 0, &position, nullptr, area, kNoSlot);
            MarkForDestruction();
            return;
        }
        formScale = 0;
        visible = 0;
    }
    if (timer <= kTransformAt) return;
    // From the next frame the bomb gains 64 a frame and reaches half size, 0x800, after 32 steps;
    // only then does it start homing.
    formScale += kGrow;
    if (formScale >= kHalfSize) {
        dActor_c::SetClipRanges(this, 0x32000, 0x32000, 0x1000000, 0x320000);
        state = kButterflyHomingBomb;
        pulseAngle = 0;
        timer = 0;
    }
}

void Butterfly::HomingBomb() {
    if (timer > kPulseAfter) {
        // The cosine sets the change of scale, rounded to nearest. A positive d is multiplied by
        // 4.5 (163 adds 734) with a wide phase step, while a negative one is added as it is with a
        // small step: quick swelling, slow shrinking.
        const s32 d = s32((s64(cos_of(pulseAngle)) * 163 + 0x800) >> 12);
        if (d > 0) {
            pulseAngle = u16(pulseAngle + 10000);
            formScale += s32((s64(d) * 0x4800 + 0x800) >> 12);
        } else {
            pulseAngle = u16(pulseAngle + 4000);
            formScale += d;
        }
    }
    move_toward(&horzSpeed, kBombSpeed, kBombStep);
    StepAngleToward(&motionAngle[1], HorzAngleToCPlayer(), 800);
    if (const dActor_c* p = closest(this)) StepAngleToward(&motionAngle[0], u16(Vec3_VertAngle(&position, &p->position)), 800);
    dBgCh_Actr::Check(&checker);
    bool gone = false;
    // These hits belong to an earlier registration of the cylinder, so they must be read before
    // ClearHits below. Any hit ends the bomb, but only the player is hurt.
    if (cylinder.hitFlags) {
        dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        if (who && who->profileId == kProfilePlayer)
            static_cast<Player*>(who)->Hurt(&position, 2, 0xC000, 1, 0, 1);
        gone = true;
    }
    if (checker.IsOnGround() || checker.HasContactFlag8() || checker.HitCeiling() || timer >= kBombLife)
        gone = true;
    if (gone) {
        SpawnSmokePuff(&position);
        MarkForDestruction();
    }
    dCc_c::ClearHits(&cylinder);
    dCcAcPos_c::UpdatePos(&cylinder, &kCylinderOffset);
    dCc_c::Register(&cylinder);
}

// ---- The frame ----

s32 Butterfly::Behavior() {
    using Step = void (Butterfly::*)();
    // Indexed by state, so the order must match ButterflyState.
    static constexpr Step kStates[kButterflyStates] = {
        &Butterfly::SpawnGroup, &Butterfly::Idle,        &Butterfly::Follow,    &Butterfly::ReturnHome,
        &Butterfly::TrioStart,  &Butterfly::TrioFlutter, &Butterfly::Transform, &Butterfly::HomingBomb};
    if (state < kButterflyStates) (this->*kStates[state])();
    // TrioStart may have set form in this same frame, in which case movement begins at once. Form
    // 0 is left out because Follow and ReturnHome have already moved it.
    if (form != 0) {
        classVector = {formScale, formScale, formScale};
        // Pitch shortens the horizontal part of the speed, which yaw then splits between x and z.
        const fx32 across = mul(cos_of(motionAngle[0]), horzSpeed);
        velocity = {mul(sin_of(motionAngle[1]), across), -mul(sin_of(motionAngle[0]), horzSpeed),
                       mul(cos_of(motionAngle[1]), across)};
        ApplyVelocity(nullptr);
        ++timer;
    }
    // A leader still waiting for a player gets no matrix or shadow, and Render skips it by the
    // same test.
    if (state == kButterflyTrioStart) return 1;
    rotation[1] = motionAngle[1];
    Matrix4x3& m = visible ? model.transform : bomb.transform;
    Mtx43::LoadRotationY(&m, rotation[1]);
    // The matrix holds positions at an eighth of their scale: 0x8000 is stored as 0x1000.
    m.m[3][0] = position.x >> 3;
    m.m[3][1] = position.y >> 3;
    m.m[3][2] = position.z >> 3;
    if (visible) {
        dActor_c::UpdateShadow(this, &shadow, &m, kShadowRadius, kShadowDepth, 15);
        model.anim.Advance();
    } else {
        dActor_c::UpdateShadow(this, &bombShadow, &m, kBombShadowRadius, kShadowDepth, 15);
    }
    return 1;
}

s32 Butterfly::Render() {
    if (state == kButterflyTrioStart) return 1;
    if (visible) {
        if (model.data.file) model.ModelAnim::Render(nullptr);
    } else if (bomb.data.file) {
        // Passes the scale Behavior copied from formScale, which makes the growth and the pulse
        // visible.
        Model::Render(&bomb, &classVector.x);
    }
    return 1;
}

