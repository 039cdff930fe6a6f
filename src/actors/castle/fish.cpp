#include "src/actors/castle/fish.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/moat_water.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/stage/stage_words.h"

namespace {

constexpr fx32 kOne = 4096, kCeilingAbove = 0xC8000, kBelowSurface = 0x64000, kMaxFall = -0x1E000;
constexpr fx32 kSpawnRange = 0x1388000, kKeepRange = 0x1770000, kHomeRange = 0xFA000;
constexpr fx32 kApproachBase = 0x3000, kFleeBase = 0xD000, kFleeStep = 0x800, kWanderFloor = 0x2000;
constexpr fx32 kRate = 0x1000, kRateFast = 0x2000, kRateFlee = 0x4000;
constexpr u32 kFleeSound = 194;
constexpr s32 kApproachTurn = 1024, kTurnBackRate = 0x800;
constexpr u16 kNoSlot = 0xFFFF;
constexpr u8 kWanderHeadings[4] = {0, 2, 3, 1};  // by swim kind

// Bits of filesHeld.
constexpr u8 kHeldModel = 1, kHeldAnim = 2, kHeldApproach = 4;

u32 rnd() { return SceneRandom(); }

const dActor_c* closest(Fish* f) { return reinterpret_cast<const dActor_c*>(f->ClosestPlayer()); }

void set_anim(Fish* f, SharedFilePtr* file) {
    if (void* data = file ? file->data.get() : nullptr) f->model.ModelAnim::SetAnim(data, 0, kOne, 0);
}
void own_anim(Fish* f) { set_anim(f, fish_files().anims[f->modelKind]); }

void change(Fish* f, u32 state) {
    f->state = state;
    f->counter = -1;
}

fx32 wander_speed() { return fx32(rnd() & 0x1FFF) | kWanderFloor; }
u8 wander_timer() { return u8(60 + (rnd() & 0x7F)); }
fx32 home_distance(const Fish* f, const Fish* spawner) { return Vec3::HorzDist(&f->position, &spawner->position); }

}  // namespace

FishFiles fish_files() {
    FishFiles files = {};
    const DataTable<SharedFilePtr> models = data_table<SharedFilePtr>("grounds.fish.models");
    const DataTable<SharedFilePtr> anims = data_table<SharedFilePtr>("grounds.fish.anims");
    for (u32 k = 0; k < 3; ++k) {
        files.models[k] = k < models.count ? &models[k] : nullptr;
        files.anims[k] = k < anims.count ? &anims[k] : nullptr;
    }
    files.approach = data_binding<SharedFilePtr>("grounds.fish.approach_anim");
    return files;
}

Fish* Fish::Spawner() const {
    dActor_c* a = dActor_c::FindWithUniqueId(spawnerId);
    return a && a->profileId == kProfileFish ? static_cast<Fish*>(a) : nullptr;
}

u32 Fish::SchoolParameter() const { return swimKind ? (u32(swimKind) + 2) << 4 : u32(modelKind) << 4; }

s32 Fish::InitResources(Fish* f) {
    const FishFiles files = fish_files();
    const u32 kind = (f->param >> 4) & 7;
    f->modelKind = u8(kind <= 2 ? kind : 0);
    f->swimKind = u8(kind >= 3 && kind <= 5 ? kind - 2 : 0);
    if (files.approach && SharedFilePtr::LoadBCA(files.approach)) f->filesHeld |= kHeldApproach;
    if (SharedFilePtr* m = files.models[f->modelKind])
        if (void* data = SharedFilePtr::LoadBMD(m)) {
            f->filesHeld |= kHeldModel;
            f->model.Model::DoSetFile(data, 1, -1);
        }
    if (SharedFilePtr* a = files.anims[f->modelKind])
        if (void* data = SharedFilePtr::LoadBCA(a)) {
            f->filesHeld |= kHeldAnim;
            f->model.ModelAnim::SetAnim(data, 0, kOne, 0);
        }
    f->spawnerId = f->serialId;
    f->spawner = 1;
    f->ceiling = f->position.y + kCeilingAbove;
    f->state = kFishSpawnSchool;
    f->counter = 0;
    return 1;
}

s32 Fish::CleanupResources(Fish* f) {
    const FishFiles files = fish_files();
    if ((f->filesHeld & kHeldModel) && files.models[f->modelKind]) SharedFilePtr::Release(files.models[f->modelKind]);
    if ((f->filesHeld & kHeldAnim) && files.anims[f->modelKind]) SharedFilePtr::Release(files.anims[f->modelKind]);
    if ((f->filesHeld & kHeldApproach) && files.approach) SharedFilePtr::Release(files.approach);
    f->filesHeld = 0;
    if (!f->spawner)
        if (Fish* s = f->Spawner())
            if (s->liveCount) --s->liveCount;
    return 1;
}

void Fish::JoinSchool(const Fish* s) {
    gravity = 0;
    terminalVelocity = kMaxFall;
    spawner = 0;
    if (const u16 frames = model.anim.GetFrameCount()) model.anim.frame = fx32(rnd() % frames) << 12;
    spawnerId = s->serialId;
    if (swimKind) {
        motionAngle[1] = u16((rotation[1] & 0x8000) | kWanderHeadings[swimKind & 3] * 0x2000);
        horzSpeed = wander_speed();
        timer = wander_timer();
        state = kFishWander;
    } else {
        state = kFishApproach;
    }
}

// ---- The spawner ----

void Fish::SpawnSchool(Fish* f) {
    const dActor_c* p = closest(f);
    if (!p) return;
    Vec3 d = {p->position.x - f->position.x, 0, p->position.z - f->position.z};
    if (Vec3::HorzLen(&d) >= kSpawnRange) return;
    // No water published yet (the stage's lowest value) lowers nothing.
    const s32 water = stage_words().waterHeight;
    if (moat_drained() && water != s32(0x80000000u) && f->ceiling > water - kBelowSurface) f->ceiling = water - kBelowSurface;
    f->liveCount = 0;
    const u32 size = (f->param & 0xF) ? f->param & 0xF : 1;
    const u32 cells = f->swimKind ? 320 : 700;
    const fx32 half = fx32(cells / 2);
    u16 rotation[3] = {f->rotation[0], f->rotation[1], f->rotation[2]};
    for (u32 i = 0; i < size; ++i) {
        const fx32 ox = fx32(rnd() % cells) - half, oz = fx32(rnd() % cells) - half;
        const Vec3 at = {f->position.x + ox * kOne, f->ceiling - kBelowSurface - fx32(rnd() & 0xFFF) * 200,
                         f->position.z + oz * kOne};
        rotation[1] = u16(rotation[1] + rnd());
        dActor_c* a = static_cast<dActor_c*>(Actor::Spawn(kProfileFish, f->SchoolParameter(), &at, rotation, f->area, kNoSlot));
        if (!a || a->profileId != kProfileFish) continue;
        static_cast<Fish*>(a)->JoinSchool(f);
        ++f->liveCount;
    }
    f->state = kFishHoldSchool;
}

void Fish::HoldSchool(Fish* f) {
    const dActor_c* p = closest(f);
    if (p && Vec3::HorzDist(&p->position, &f->position) < kKeepRange) return;
    f->state = kFishVanish;
}

void Fish::Vanish(Fish* f) {
    if (f->liveCount == 0) f->state = kFishSpawnSchool;
}

// ---- The fish ----

void Fish::Approach(Fish* f) {
    if (f->counter == 0) {
        f->horzSpeed = fx32(rnd() & 0x1FFF) + kApproachBase;
        f->model.anim.speed = kRateFast;
        f->distLimit = fx32(rnd() % 500 + 150) * kOne;
    }
    if (f->counter == 10) f->model.anim.speed = kRate;
    const dActor_c* p = closest(f);
    if (!p) return;
    const u16 toward = u16(Vec3_HorzAngle(&f->position, &p->position));
    if (StepAngleToward(&f->motionAngle[1], toward, kApproachTurn) && f->modelKind == 0)
        set_anim(f, fish_files().approach);
    if (Vec3::HorzDist(&f->position, &p->position) < f->distLimit) {
        change(f, kFishFlee);
        own_anim(f);
    }
}

void Fish::Flee(Fish* f) {
    if (f->counter == 0) {
        f->speedLimit = kFleeBase + fx32(rnd() & 0x3FFF);
        f->distLimit = fx32(rnd() % 300 + 500) * kOne;
        f->model.anim.speed = kRateFlee;
        f->turnRate = u16(0x400 | (rnd() & 0x3FF));
    }
    if (f->counter == 20) f->model.anim.speed = kRate;
    f->horzSpeed += kFleeStep;
    if (f->horzSpeed > f->speedLimit) f->horzSpeed = f->speedLimit;
    const dActor_c* p = closest(f);
    if (!p) return;
    StepAngleToward(&f->motionAngle[1], u16(Vec3_HorzAngle(&p->position, &f->position)), f->turnRate);
    if (Vec3::HorzDist(&f->position, &p->position) > f->distLimit) {
        change(f, kFishApproach);
        Sound::PlayBank3(kFleeSound, &f->cameraPosition.x);
    }
}

void Fish::Wander(Fish* f) {
    const Fish* s = f->Spawner();
    const bool running = f->timer && (f->timer = u8(f->timer - 1)) != 0;
    if (running && s && home_distance(f, s) <= kHomeRange) return;
    f->model.anim.speed = kRateFast;
    f->turnRate = kTurnBackRate;
    f->targetYaw = u16(f->motionAngle[1] + 0x8000);
    f->state = kFishTurnBack;
}

void Fish::TurnBack(Fish* f) {
    const Fish* s = f->Spawner();
    if (!StepAngleToward(&f->motionAngle[1], f->targetYaw, f->turnRate)) return;
    if (!s || home_distance(f, s) > kHomeRange) return;
    f->model.anim.speed = kRate;
    f->horzSpeed = wander_speed();
    f->timer = wander_timer();
    f->state = kFishWander;
}

// ---- The frame ----

s32 Fish::Behavior(Fish* f) {
    using Step = void (*)(Fish*);
    static constexpr Step kStates[kFishStates] = {&SpawnSchool, &HoldSchool, &Vanish, &Approach,
                                                  &Flee,        &Wander,     &TurnBack};
    if (f->spawner) {
        if (f->state < kFishStates) kStates[f->state](f);
    } else {
        const Fish* s = f->Spawner();
        if (!s || s->state == kFishVanish || f->state >= kFishStates) {
            f->MarkForDestruction();
        } else {
            kStates[f->state](f);
            f->Move(nullptr);
            ++f->counter;
        }
    }
    f->rotation[1] = f->motionAngle[1];
    Mtx43::LoadRotationY(&f->model.transform, f->rotation[1]);
    f->model.transform.m[3][0] = f->position.x >> 3;
    f->model.transform.m[3][1] = f->position.y >> 3;
    f->model.transform.m[3][2] = f->position.z >> 3;
    f->model.anim.Advance();
    return 1;
}

s32 Fish::Render(Fish* f) {
    if (!f->spawner && (f->filesHeld & kHeldModel)) f->model.ModelAnim::Render(nullptr);
    return 1;
}

