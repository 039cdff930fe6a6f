/*
 * Runs schools of fish, with one class serving both as the undrawn spawner and as the fish it
 * creates. A new actor starts as a spawner, and SpawnSchool turns its children into fish by
 * calling JoinSchool right after they are created. The spawner waits for a player, holds the
 * school while he is near, then enters its vanish state, which the fish watch for and answer by
 * destroying themselves. Their clean-up lowers the spawner's liveCount, and at zero a new school
 * may appear.
 */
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
// The spawn range is 5000 units and the keep range 6000; the gap stops a school from flickering in
// and out at the border. Wandering fish stay within 250 units of home.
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
    // Loads nothing: the file's data must already be held from InitResources. With no file or data
    // the present animation carries on.
    if (void* data = file ? file->data.get() : nullptr) f->model.ModelAnim::SetAnim(data, 0, kOne, 0);
}
void own_anim(Fish* f) { set_anim(f, fish_files().anims[f->modelKind]); }

void change(Fish* f, u32 state) {
    f->state = state;
    // Behavior adds one after the state's step, so the new state first runs with counter 0, the
    // value its set-up code tests for.
    f->counter = -1;
}

// Gives 0x2000 to 0x3FFF, from 2 to just under 4 units a frame.
fx32 wander_speed() { return fx32(rnd() & 0x1FFF) | kWanderFloor; }
// Gives 60 to 187 frames, which fits the byte.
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
    // Looked up by id on each call, so a spawner that is gone gives null instead of a stale
    // pointer.
    dActor_c* a = dActor_c::FindWithUniqueId(spawnerId);
    return a && a->profileId == kProfileFish ? static_cast<Fish*>(a) : nullptr;
}

// The inverse of the decoding in InitResources: swim kind 2 is written as 0x40, read back as kind
// 4 and turned into 2 again. The size nibble stays 0.
u32 Fish::SchoolParameter() const { return swimKind ? (u32(swimKind) + 2) << 4 : u32(modelKind) << 4; }

s32 Fish::InitResources() {
    const FishFiles files = fish_files();
    const u32 kind = (param >> 4) & 7;
    // Kinds 0 to 2 choose the model; 3 to 5 choose swim kinds 1 to 3 with model 0; 6 and 7 fall
    // back to model 0 and no swim kind.
    modelKind = u8(kind <= 2 ? kind : 0);
    swimKind = u8(kind >= 3 && kind <= 5 ? kind - 2 : 0);
    if (files.approach && SharedFilePtr::LoadBCA(files.approach)) filesHeld |= kHeldApproach;
    if (SharedFilePtr* m = files.models[modelKind])
        if (void* data = SharedFilePtr::LoadBMD(m)) {
            filesHeld |= kHeldModel;
            model.Model::DoSetFile(data, 1, -1);
        }
    if (SharedFilePtr* a = files.anims[modelKind])
        if (void* data = SharedFilePtr::LoadBCA(a)) {
            filesHeld |= kHeldAnim;
            model.ModelAnim::SetAnim(data, 0, kOne, 0);
        }
    spawnerId = serialId;
    spawner = 1;
    ceiling = position.y + kCeilingAbove;
    state = kFishSpawnSchool;
    counter = 0;
    return 1;
}

s32 Fish::CleanupResources() {
    const FishFiles files = fish_files();
    if ((filesHeld & kHeldModel) && files.models[modelKind]) SharedFilePtr::Release(files.models[modelKind]);
    if ((filesHeld & kHeldAnim) && files.anims[modelKind]) SharedFilePtr::Release(files.anims[modelKind]);
    if ((filesHeld & kHeldApproach) && files.approach) SharedFilePtr::Release(files.approach);
    filesHeld = 0;
    if (!spawner)
        if (Fish* s = Spawner())
            if (s->liveCount) --s->liveCount;
    return 1;
}

void Fish::JoinSchool(const Fish* s) {
    gravity = 0;
    terminalVelocity = kMaxFall;
    spawner = 0;
    // A random starting frame keeps the school from moving in step, and the test for zero frames
    // avoids a division by zero.
    if (const u16 frames = model.anim.GetFrameCount()) model.anim.frame = fx32(rnd() % frames) << 12;
    spawnerId = s->serialId;
    if (swimKind) {
        // The random top bit picks one of two opposite headings: swim kind 1 swims toward 0x4000
        // or 0xC000.
        motionAngle[1] = u16((rotation[1] & 0x8000) | kWanderHeadings[swimKind & 3] * 0x2000);
        horzSpeed = wander_speed();
        timer = wander_timer();
        state = kFishWander;
    } else {
        state = kFishApproach;
    }
}

// ---- The spawner ----

void Fish::SpawnSchool() {
    const dActor_c* p = closest(this);
    if (!p) return;
    Vec3 d = {p->position.x - position.x, 0, p->position.z - position.z};
    if (Vec3::HorzLen(&d) >= kSpawnRange) return;
    // No water published yet (the stage's lowest value) lowers nothing.
    const s32 water = stage_words().waterHeight;
    // Keeps the ceiling 100 units under the drained moat's surface. It is only ever lowered, and
    // the new value stays for later schools.
    if (moat_drained() && water != s32(0x80000000u) && ceiling > water - kBelowSurface) ceiling = water - kBelowSurface;
    liveCount = 0;
    const u32 size = (param & 0xF) ? param & 0xF : 1;
    // Fish are scattered over a square around the spawner, up to 160 units out for swim kinds and
    // 350 for the others.
    const u32 cells = swimKind ? 320 : 700;
    const fx32 half = fx32(cells / 2);
    u16 rotation[3] = {this->rotation[0], this->rotation[1], this->rotation[2]};
    for (u32 i = 0; i < size; ++i) {
        const fx32 ox = fx32(rnd() % cells) - half, oz = fx32(rnd() % cells) - half;
        // The random part reaches almost 200 units, so fish start 100 to 300 units below the
        // ceiling.
        const Vec3 at = {position.x + ox * kOne, ceiling - kBelowSurface - fx32(rnd() & 0xFFF) * 200,
                         position.z + oz * kOne};
        rotation[1] = u16(rotation[1] + rnd());
        dActor_c* a = static_cast<dActor_c*>(Actor::Spawn(kProfileFish, SchoolParameter(), &at, rotation, area, kNoSlot));
        if (!a || a->profileId != kProfileFish) continue;
        static_cast<Fish*>(a)->JoinSchool(this);
        // Counts just the fish that joined, since Vanish waits until their clean-ups have brought
        // this back to 0.
        ++liveCount;
    }
    state = kFishHoldSchool;
}

void Fish::HoldSchool() {
    const dActor_c* p = closest(this);
    // A missing player is treated like one out of range, and the school is dismissed.
    if (p && Vec3::HorzDist(&p->position, &position) < kKeepRange) return;
    state = kFishVanish;
}

void Fish::Vanish() {
    // Leaving earlier would hide the vanish state from fish still alive, and SpawnSchool would
    // reset the count while they remained.
    if (liveCount == 0) state = kFishSpawnSchool;
}

// ---- The fish ----

void Fish::Approach() {
    if (counter == 0) {
        horzSpeed = fx32(rnd() & 0x1FFF) + kApproachBase;
        model.anim.speed = kRateFast;
        // The fish turns to flee at a random distance of 150 to 649 units.
        distLimit = fx32(rnd() % 500 + 150) * kOne;
    }
    if (counter == 10) model.anim.speed = kRate;
    const dActor_c* p = closest(this);
    if (!p) return;
    const u16 toward = u16(Vec3_HorzAngle(&position, &p->position));
    if (StepAngleToward(&motionAngle[1], toward, kApproachTurn) && modelKind == 0)
        set_anim(this, fish_files().approach);
    if (Vec3::HorzDist(&position, &p->position) < distLimit) {
        change(this, kFishFlee);
        // Puts the model's own animation back, as the approach one may be playing.
        own_anim(this);
    }
}

void Fish::Flee() {
    if (counter == 0) {
        speedLimit = kFleeBase + fx32(rnd() & 0x3FFF);
        distLimit = fx32(rnd() % 300 + 500) * kOne;
        model.anim.speed = kRateFlee;
        turnRate = u16(0x400 | (rnd() & 0x3FF));
    }
    if (counter == 20) model.anim.speed = kRate;
    // Speed grows by half a unit a frame up to a limit between 13 and 17.
    horzSpeed += kFleeStep;
    if (horzSpeed > speedLimit) horzSpeed = speedLimit;
    const dActor_c* p = closest(this);
    if (!p) return;
    // The angle is measured from the player to the fish, the reverse of Approach, so it points
    // away from him.
    StepAngleToward(&motionAngle[1], u16(Vec3_HorzAngle(&p->position, &position)), turnRate);
    if (Vec3::HorzDist(&position, &p->position) > distLimit) {
        change(this, kFishApproach);
        Sound::PlayBank3(kFleeSound, &cameraPosition.x);
    }
}

void Fish::Wander() {
    const Fish* s = Spawner();
    // The timer is tested before it is lowered, so 0 does not wrap round to 255.
    const bool running = timer && (timer = u8(timer - 1)) != 0;
    if (running && s && home_distance(this, s) <= kHomeRange) return;
    model.anim.speed = kRateFast;
    turnRate = kTurnBackRate;
    targetYaw = u16(motionAngle[1] + 0x8000);
    state = kFishTurnBack;
}

void Fish::TurnBack() {
    const Fish* s = Spawner();
    if (!StepAngleToward(&motionAngle[1], targetYaw, turnRate)) return;
    // A fish that has turned but is still over 250 units from home keeps swimming on its new
    // heading in this state until it is back in range.
    if (!s || home_distance(this, s) > kHomeRange) return;
    model.anim.speed = kRate;
    horzSpeed = wander_speed();
    timer = wander_timer();
    state = kFishWander;
}

// ---- The frame ----

s32 Fish::Behavior() {
    using Step = void (Fish::*)();
    // Indexed by the state number, so the order must follow the kFish state values.
    static constexpr Step kStates[kFishStates] = {&Fish::SpawnSchool, &Fish::HoldSchool, &Fish::Vanish,
                                                  &Fish::Approach,    &Fish::Flee,       &Fish::Wander,
                                                  &Fish::TurnBack};
    if (spawner) {
        if (state < kFishStates) (this->*kStates[state])();
    } else {
        const Fish* s = Spawner();
        // A fish also destroys itself when its spawner no longer exists.
        if (!s || s->state == kFishVanish || state >= kFishStates) {
            MarkForDestruction();
        } else {
            (this->*kStates[state])();
            Move(nullptr);
            ++counter;
        }
    }
    rotation[1] = motionAngle[1];
    Mtx43::LoadRotationY(&model.transform, rotation[1]);
    model.transform.m[3][0] = position.x >> 3;
    model.transform.m[3][1] = position.y >> 3;
    model.transform.m[3][2] = position.z >> 3;
    model.anim.Advance();
    return 1;
}

s32 Fish::Render() {
    // The spawner loads a model as well, because it starts through the same InitResources, but it
    // is not drawn.
    if (!spawner && (filesHeld & kHeldModel)) model.ModelAnim::Render(nullptr);
    return 1;
}

