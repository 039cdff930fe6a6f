#include "src/actors/castle/butterfly.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/grounds_services.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"

namespace {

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

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
u32 rnd() { return SceneRandom(); }

const dActor_c* closest(Butterfly* b) { return reinterpret_cast<const dActor_c*>(b->ClosestPlayer()); }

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

s32 Butterfly::InitResources(Butterfly* b) {
    const ButterflyFiles files = butterfly_files();
    SharedFilePtr* model = own_file(kButterflyModelFile);
    SharedFilePtr* anim = own_file(kButterflyAnimFile);
    void* model_data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (model_data) b->filesHeld |= kHeldModel;
    void* anim_data = anim ? SharedFilePtr::LoadBCA(anim) : nullptr;
    if (anim_data) b->filesHeld |= kHeldAnim;
    void* bomb_data = files.bomb ? SharedFilePtr::LoadBMD(files.bomb) : nullptr;
    if (bomb_data) b->filesHeld |= kHeldBomb;
    bool extras = true;
    for (int i = 0; i < 2; ++i) {
        if (files.extra[i] && SharedFilePtr::Load(files.extra[i]))
            b->filesHeld |= u8(kHeldExtra << i);
        else
            extras = false;
    }
    // Any file missing: no butterfly (CleanupResources gives back what was taken).
    if (!model_data || !anim_data || !bomb_data || !extras) return 0;
    if (!b->model.Model::DoSetFile(model_data, 1, -1)) return 0;
    b->model.ModelAnim::SetAnim(anim_data, 0, kOne, 0);
    b->shadow.InitCylinder();
    if (!b->bomb.Model::DoSetFile(bomb_data, 1, -1)) return 0;
    b->bombShadow.InitCylinder();

    dBgCh_Actr::Setup(&b->checker, b, kSize, kSize, 0, 0);
    dCcAcPos_c::InitWithOwner(&b->cylinder, b, &kCylinderOffset, kSize, kCylinderHeight, kCylinderFlags, 0);
    if (b->Kind() == 0) {
        b->form = 0;
        b->horzSpeed = kOrdinarySpeed;
        b->timer = (rnd() >> 16) % 100;
        b->state = (b->param & 0xF) < 2 ? kButterflyIdle : kButterflySpawnGroup;
    } else {
        b->state = kButterflyTrioStart;
    }
    b->home = b->position;
    if (const u16 frames = b->model.anim.GetFrameCount()) b->model.anim.frame = fx32(rnd() % frames) << 12;
    b->formScale = kOne;
    b->classVector = {kOne, kOne, kOne};
    b->visible = 1;
    return 1;
}

s32 Butterfly::CleanupResources(Butterfly* b) {
    const ButterflyFiles files = butterfly_files();
    if (b->filesHeld & kHeldModel) SharedFilePtr::Release(own_file(kButterflyModelFile));
    if (b->filesHeld & kHeldAnim) SharedFilePtr::Release(own_file(kButterflyAnimFile));
    if ((b->filesHeld & kHeldBomb) && files.bomb) SharedFilePtr::Release(files.bomb);
    for (int i = 0; i < 2; ++i)
        if ((b->filesHeld & (kHeldExtra << i)) && files.extra[i]) SharedFilePtr::Release(files.extra[i]);
    b->filesHeld = 0;
    return 1;
}

// ---- The ordinary butterflies ----

void Butterfly::SpawnGroup(Butterfly* b) {
    const u32 n = b->param & 0xF;
    u16 rotation[3] = {b->rotation[0], b->rotation[1], b->rotation[2]};
    for (u32 i = 1; i < n; ++i) {
        const fx32 ox = fx32(rnd() % 20) * 0xA000 - 0x64000;
        const fx32 oy = fx32(rnd() % 40) * 0x2000;
        const fx32 oz = fx32(rnd() % 20) * 0xA000 - 0x64000;
        const Vec3 at = {b->position.x + ox, b->position.y + oy, b->position.z + oz};
        rotation[1] = u16(rotation[1] + (rnd() & 0x1FFFF));
        Actor::Spawn(kProfileButterfly, 0, &at, rotation, b->area, kNoSlot);
    }
    b->state = kButterflyIdle;
}

void Butterfly::Idle(Butterfly* b) {
    if (!b->IsClosestPlayerWithin(kNoticeRange)) return;
    b->state = kButterflyFollow;
    b->motionAngle[1] = b->HorzAngleToCPlayer();
}

void Butterfly::Sway() {
    position.y -= mul(sin_of(motionAngle[0]), horzSpeed) + 5 * cos_of(u16(u32(sway) * 65536 / 100));
    sway = u8(sway >= 100 ? 0 : sway + 1);
}

void Butterfly::Follow(Butterfly* b) {
    const dActor_c* p = closest(b);
    if (!p) return;
    if (Vec3::HorzDist(&p->position, &b->home) > kLeaveHome) b->state = kButterflyReturnHome;
    const fx32 c = b->sway;
    const Vec3 aim = {p->position.x + c * 0x1400, p->position.y, p->position.z + c * 0x1400};
    StepAngleToward(&b->motionAngle[1], u16(Vec3_HorzAngle(&b->position, &aim)), 0x300);
    const Vec3 above = {p->position.x, p->position.y + (c * 0x5000 + 0x100000) / 4, p->position.z};
    StepAngleToward(&b->motionAngle[0], u16(Vec3_VertAngle(&b->position, &above)), 0x500);
    b->Move(nullptr);
    b->Sway();
}

void Butterfly::ReturnHome(Butterfly* b) {
    StepAngleToward(&b->motionAngle[1], u16(Vec3_HorzAngle(&b->position, &b->home)), 0x800);
    StepAngleToward(&b->motionAngle[0], u16(Vec3_VertAngle(&b->position, &b->home)), 80);
    b->Move(nullptr);
    b->Sway();
    if (!b->IsClosestPlayerNear(kGiveUpRange)) {
        b->position = b->home;
        b->state = kButterflyIdle;
    }
}

// ---- The trio ----

void Butterfly::TrioStart(Butterfly* b) {
    const u8 preset = u8((b->param >> 6) & 3);
    if (preset) {
        b->form = preset;
    } else {
        if (!b->IsClosestPlayerNear(kTrioRange)) return;
        const u32 k = rnd() % 3, kind = b->Kind();
        const u32 others = kind == 2 ? 128 : 192;
        for (u32 d = 1; d <= 2; ++d)
            Actor::Spawn(kProfileButterfly, (b->param & 0x30) | (d == k ? 64 : others), &b->position, b->rotation,
                         b->area, kNoSlot);
        b->form = k == 0 ? kFormOneUp : kind == 2 ? kFormBomb : kFormFlutter;
    }
    b->randomYaw = u16(rnd());
    b->motionAngle[1] = u16(b->randomYaw + (rnd() & 0x3FFF));
    b->timer = 0;
    b->state = kButterflyTrioFlutter;
    b->horzSpeed = fx32(((rnd() & 0xFFF) | 0x1000) * 15);
}

void Butterfly::TrioFlutter(Butterfly* b) {
    if (!b->IsClosestPlayerNear(kTrioLeaveRange)) {
        b->MarkForDestruction();
        return;
    }
    if (b->timer > kTransformAfter && b->IsClosestPlayerNear(kTrioRange) && (b->form == kFormOneUp || b->form == kFormBomb)) {
        b->actorFlags &= ~kIdleFlag;
        b->horzSpeed = 0;
        b->timer = 0;
        b->state = kButterflyTransform;
        return;
    }
    move_toward(&b->horzSpeed, kFlutterSpeed, kFlutterStep);
    const u16 heading = b->timer < kFlutterHome ? u16(Vec3_HorzAngle(&b->position, &b->home)) : b->randomYaw;
    StepAngleToward(&b->motionAngle[1], heading, s32(400 + rnd() % 800));
    const fx32 ceiling = b->home.y + fx32(rnd() & 0xFFF) * 50 + kAboveHome;
    StepAngleToward(&b->motionAngle[0], b->position.y < ceiling ? 0xE000 : 0x2000, 400);
}

void Butterfly::Transform(Butterfly* b) {
    if (b->timer == kTransformAt) {
        if (b->form == kFormOneUp) {
            Actor::Spawn(kProfileOneUp, 0, &b->position, nullptr, b->area, kNoSlot);
            b->MarkForDestruction();
            return;
        }
        b->formScale = 0;
        b->visible = 0;
    }
    if (b->timer <= kTransformAt) return;
    b->formScale += kGrow;
    if (b->formScale >= kHalfSize) {
        dActor_c::SetClipRanges(b, 0x32000, 0x32000, 0x1000000, 0x320000);
        b->state = kButterflyHomingBomb;
        b->pulseAngle = 0;
        b->timer = 0;
    }
}

void Butterfly::HomingBomb(Butterfly* b) {
    if (b->timer > kPulseAfter) {
        const s32 d = s32((s64(cos_of(b->pulseAngle)) * 163 + 0x800) >> 12);
        if (d > 0) {
            b->pulseAngle = u16(b->pulseAngle + 10000);
            b->formScale += s32((s64(d) * 0x4800 + 0x800) >> 12);
        } else {
            b->pulseAngle = u16(b->pulseAngle + 4000);
            b->formScale += d;
        }
    }
    move_toward(&b->horzSpeed, kBombSpeed, kBombStep);
    StepAngleToward(&b->motionAngle[1], b->HorzAngleToCPlayer(), 800);
    if (const dActor_c* p = closest(b)) StepAngleToward(&b->motionAngle[0], u16(Vec3_VertAngle(&b->position, &p->position)), 800);
    dBgCh_Actr::Check(&b->checker);
    bool gone = false;
    if (b->cylinder.hitFlags) {
        dActor_c* who = dActor_c::FindWithUniqueId(b->cylinder.hitOwnerId);
        if (who && who->profileId == kProfilePlayer)
            static_cast<Player*>(who)->Hurt(&b->position, 2, 0xC000, 1, 0, 1);
        gone = true;
    }
    if (b->checker.IsOnGround() || b->checker.HasContactFlag8() || b->checker.HitCeiling() || b->timer >= kBombLife)
        gone = true;
    if (gone) {
        SpawnSmokePuff(&b->position);
        b->MarkForDestruction();
    }
    dCc_c::ClearHits(&b->cylinder);
    dCcAcPos_c::UpdatePos(&b->cylinder, &kCylinderOffset);
    dCc_c::Register(&b->cylinder);
}

// ---- The frame ----

s32 Butterfly::Behavior(Butterfly* b) {
    using Step = void (*)(Butterfly*);
    static constexpr Step kStates[kButterflyStates] = {&SpawnGroup, &Idle,      &Follow,    &ReturnHome,
                                                       &TrioStart,  &TrioFlutter, &Transform, &HomingBomb};
    if (b->state < kButterflyStates) kStates[b->state](b);
    if (b->form != 0) {
        b->classVector = {b->formScale, b->formScale, b->formScale};
        const fx32 across = mul(cos_of(b->motionAngle[0]), b->horzSpeed);
        b->velocity = {mul(sin_of(b->motionAngle[1]), across), -mul(sin_of(b->motionAngle[0]), b->horzSpeed),
                       mul(cos_of(b->motionAngle[1]), across)};
        b->ApplyVelocity(nullptr);
        ++b->timer;
    }
    if (b->state == kButterflyTrioStart) return 1;
    b->rotation[1] = b->motionAngle[1];
    Matrix4x3& m = b->visible ? b->model.transform : b->bomb.transform;
    Mtx43::LoadRotationY(&m, b->rotation[1]);
    m.m[3][0] = b->position.x >> 3;
    m.m[3][1] = b->position.y >> 3;
    m.m[3][2] = b->position.z >> 3;
    if (b->visible) {
        dActor_c::UpdateShadow(b, &b->shadow, &m, kShadowRadius, kShadowDepth, 15);
        b->model.anim.Advance();
    } else {
        dActor_c::UpdateShadow(b, &b->bombShadow, &m, kBombShadowRadius, kShadowDepth, 15);
    }
    return 1;
}

s32 Butterfly::Render(Butterfly* b) {
    if (b->state == kButterflyTrioStart) return 1;
    if (b->visible) {
        if (b->model.data.file) b->model.ModelAnim::Render(nullptr);
    } else if (b->bomb.data.file) {
        Model::Render(&b->bomb, &b->classVector.x);
    }
    return 1;
}

