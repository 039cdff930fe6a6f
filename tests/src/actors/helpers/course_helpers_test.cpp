// The course actors' small helpers: the closest-player range test and the yaw
// to the farthest player the search recorded (the first of equals), the
// footstep of a walking enemy (once per window visit, the dust beside the
// foot of its window and scaled by its size, none in water), and the action
// parameter a player is given; the giant eye's defeat and the biting plant's
// shrink and regrow, and the villain's leap back onto its arena, frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/actors/enemy/course_actor_helpers.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/actors/enemy/fangbloom.h"
#include "src/actors/enemy/gorrak.h"
#include "src/actors/enemy/villain_services.h"
#include "src/collision/bg_check.h"
#include "src/actors/enemy/oculon.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/models/model.h"
#include "src/particle/particle_engine.h"

namespace {

constexpr fx32 U = 4096;

dActor_c* g_seats[4];
std::vector<u32> g_sounds;
struct Dust {
    u32 effect;
    Vec3 at;
};
std::vector<Dust> g_dust;
ParticleEmitter* g_emitter;
struct Spawned {
    u16 id;
    u32 param;
    Vec3 at;
    s8 area;
};
std::vector<Spawned> g_spawned;
struct Kept {
    u32 handle, effect;
    Vec3 at;
};
std::vector<Kept> g_kept;
ParticleEmitter g_kept_emitters[2];
// The villain's ground under the probe and its own pieces' calls.
struct VillainScript {
    bool ground = false, mesh = false;
    fx32 groundHeight = 0;
    Vec3 probeFrom{};
    int probes = 0, landings = 0, fallOffs = 0, matrices = 0;
    std::vector<std::pair<u32, u32>> animations;
    s32 landing = 0;
};
VillainScript g_villain;
u8 g_action_byte;
bool g_has_action_byte = true;

dActor_c* actor_at(u16 profile, Vec3 at) {
    void* block = low_map(sizeof(dActor_c));
    std::memset(block, 0, sizeof(dActor_c));
    dActor_c* a = ::new (block) dActor_c();
    a->profileId = profile;
    a->position = at;
    return a;
}

}  // namespace

s32 Gorrak_LandingTest(Gorrak*) {
    ++g_villain.landings;
    return g_villain.landing;
}
void Gorrak_ChangeAnimation(Gorrak*, u32 index, u32 flags) { g_villain.animations.push_back({index, flags}); }
void Gorrak_FallOff(Gorrak*) { ++g_villain.fallOffs; }
void Gorrak_UpdateMatrices(Gorrak*) { ++g_villain.matrices; }
void* game_player_actor(int slot) { return slot >= 0 && slot < 4 ? g_seats[slot] : nullptr; }
u8* player_action_param_byte(Player*) { return g_has_action_byte ? &g_action_byte : nullptr; }

extern "C" {
void __wrap__ZN5Sound9PlayBank3EjPKi(u32 id, const fx32*) { g_sounds.push_back(id); }
ParticleEmitter* __wrap__ZN5dPa_c5SpawnEjiii(u32 effect, fx32 x, fx32 y, fx32 z) {
    g_dust.push_back({effect, {x, y, z}});
    return g_emitter;
}
fBase_c* __wrap__ZN5Actor5SpawnEtjPK4Vec3PKtat(u16 id, u32 param, const Vec3* at, const u16*, s8 area, u16) {
    g_spawned.push_back({id, param, *at, area});
    return nullptr;
}
// Handles 1 and 2 are the two kept emitters; the call keeps the handle.
u32 __wrap__Z14SpawnParticlesjjiiiPKs(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16*) {
    g_kept.push_back({handle, effect, {x, y, z}});
    return handle;
}
u32 __wrap__Z21cshim_dBgCh_Gnd_CheckP9dBgCh_Gnd(dBgCh_Gnd* probe) {
    ++g_villain.probes;
    g_villain.probeFrom = probe->point;
    if (!g_villain.ground) return 0;
    probe->height = g_villain.groundHeight;
    probe->info.ownerId = g_villain.mesh ? 17 : 0xFFFFFFFFu;
    return 1;
}
ParticleEmitter* __wrap__ZN5dPa_c10GetEmitterEj(u32 handle) {
    return handle == 1 || handle == 2 ? &g_kept_emitters[handle - 1] : nullptr;
}
}

namespace {

void seat_players(std::initializer_list<Vec3> at) {
    for (dActor_c*& s : g_seats) s = nullptr;
    int n = 0;
    for (const Vec3& p : at) g_seats[n++] = actor_at(191, p);
    game_player_count_set(u8(n));
    closest_player_cache() = {};
}

TEST(CourseHelpers, TheYawToTheFarthestPlayerOfTheSearch) {
    struct Case {
        const char* what;
        std::vector<Vec3> players;
        u16 yaw;
    };
    const Case cases[] = {
        {"one player ahead", {{0, 0, 500 * U}}, 0},
        {"the far one on +x", {{0, 0, 100 * U}, {900 * U, 0, 0}}, 0x4000},
        {"the far one on -x, the near one listed after", {{-900 * U, 0, 0}, {0, 0, 100 * U}}, 0xC000},
        {"equals: the first", {{0, 0, -700 * U}, {700 * U, 0, 0}}, 0x8000},
        {"no player: its own place", {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (dActor_c*& s : g_seats) s = nullptr;
        int n = 0;
        for (const Vec3& p : k.players) g_seats[n++] = actor_at(191, p);
        game_player_count_set(u8(n));
        closest_player_cache() = {};
        dActor_c* a = actor_at(100, {0, 0, 0});
        EXPECT_EQ(a->YawToFarthestPlayer(), k.yaw);
    }
    game_player_count_set(0);
}

TEST(CourseHelpers, TheClosestPlayerIsWithinNWholeUnitsOnlyWhenNearer) {
    struct Case {
        fx32 distance;
        s32 n;
        bool within;
    };
    const Case cases[] = {{999 * U, 1000, true}, {1000 * U, 1000, false}, {1000 * U - 1, 1000, true},
                          {1001 * U, 1000, false}, {0, 0, false}};
    for (const Case& k : cases) {
        seat_players({{k.distance, 0, 0}, {5000 * U, 0, 0}});
        dActor_c* a = actor_at(100, {0, 0, 0});
        EXPECT_EQ(a->IsClosestPlayerWithin(k.n), k.within) << k.distance << " within " << k.n;
    }
    seat_players({});
    EXPECT_FALSE(actor_at(100, {0, 0, 0})->IsClosestPlayerWithin(100000)) << "no player";
    game_player_count_set(0);
}

TEST(CourseHelpers, AFootstepOncePerWindowVisitWithTheDustBesideItsFoot) {
    static ParticleEmitter emitter;
    g_emitter = &emitter;
    struct Step {
        s32 frame;
        bool sound;
        int side;  // dust: -1 the first foot, +1 the second, 0 none
    };
    // Windows [2, 8] and [19, 25]: each visit steps once, at its first frame.
    const Step walk[] = {{0, false, 0},  {2, true, -1},  {3, false, 0},  {8, false, 0}, {9, false, 0},
                         {19, true, 1},  {25, false, 0}, {26, false, 0}, {5, true, -1}, {12, false, 0}, {20, true, 1}};
    struct Walker {
        const char* what;
        u16 profile;
        u8 inWater;
        fx32 side, up;
        s32 scale;  // the dust's scale word after a step from 4096
    };
    const Walker walkers[] = {
        {"TARRAK", 203, 0, 15 * U, 0xF000, 2048},
        {"another walker", 204, 0, 10 * U, 0xA000, 1280},
        {"in water: no dust", 203, 1, 0, 0, 4096},
        {"water byte 2 is not water", 204, 2, 10 * U, 0xA000, 1280},
    };
    for (const Walker& w : walkers) {
        SCOPED_TRACE(w.what);
        dActor_c* a = actor_at(w.profile, {100 * U, 50 * U, -40 * U});
        a->rotation[1] = 0;  // facing +z: the feet lie along x
        Animation anim{};
        Animation::Start(&anim, 30, 0, U, 0);
        u8 step = 0;
        const FootstepWalker walker{&anim, &step, w.inWater};
        for (const Step& s : walk) {
            SCOPED_TRACE("frame " + std::to_string(s.frame));
            g_sounds.clear();
            g_dust.clear();
            emitter.scale = 4096;
            anim.frame = s.frame * U + 0x800;  // the whole part counts
            StepFootstepDust(a, walker, 2, 8, 19, 25);
            ASSERT_EQ(g_sounds.size(), s.sound ? 1u : 0u);
            if (s.sound) EXPECT_EQ(g_sounds[0], 228u);
            EXPECT_EQ(step, (s.frame >= 2 && s.frame <= 8) || (s.frame >= 19 && s.frame <= 25) ? 1 : 0);
            const bool dust = s.side != 0 && w.inWater != 1;
            ASSERT_EQ(g_dust.size(), dust ? 1u : 0u);
            if (!dust) continue;
            EXPECT_EQ(g_dust[0].effect, 249u);
            // The side is the facing yaw turned a quarter: +x for yaw 0.
            EXPECT_EQ(g_dust[0].at.x, 100 * U + s.side * w.side);
            EXPECT_EQ(g_dust[0].at.y, 50 * U + w.up);
            EXPECT_EQ(g_dust[0].at.z, -40 * U);
            EXPECT_EQ(emitter.scale, w.scale);
        }
    }
    // No emitter to be had: the step is still made and nothing is scaled.
    g_emitter = nullptr;
    dActor_c* a = actor_at(203, {0, 0, 0});
    Animation anim{};
    Animation::Start(&anim, 30, 0, U, 2);
    u8 step = 0;
    g_sounds.clear();
    StepFootstepDust(a, {&anim, &step, 0}, 2, 8, 19, 25);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(g_sounds.size(), 1u);
}

TEST(CourseHelpers, TheActionParameterByte) {
    struct Case {
        u32 n, first, second;
        u8 byte;
    };
    const Case cases[] = {{5, 0, 0, 20},   {3, 1, 0, 0x8C}, {0, 0, 1, 64},    {17, 0, 1, 68},
                          {15, 1, 1, 0xFC}, {0, 1, 0, 0x80}, {16, 0, 0, 0}, {3, 2, 7, 0xCC}};
    alignas(16) static u8 player[4096];
    for (const Case& k : cases) {
        g_action_byte = 0x55;
        EXPECT_EQ(Player_SetActionParam(reinterpret_cast<Player*>(player), k.n, k.first, k.second), k.byte)
            << k.n << " " << k.first << " " << k.second;
        EXPECT_EQ(g_action_byte, k.byte);
    }
    // A player record without the byte: the value is still the result.
    g_has_action_byte = false;
    g_action_byte = 0x55;
    EXPECT_EQ(Player_SetActionParam(reinterpret_cast<Player*>(player), 5, 1, 0), 0x94);
    EXPECT_EQ(g_action_byte, 0x55);
    g_has_action_byte = true;
}

// ---- The giant eye's defeat ----

Oculon* dying_eye(u16 profile) {
    void* block = low_map(sizeof(Oculon));
    std::memset(block, 0, sizeof(Oculon));
    auto* eye = static_cast<Oculon*>(block);
    ::new (static_cast<dActor_c*>(eye)) dActor_c();
    seat_bind(static_cast<dActor_c*>(eye), dactor_seat());
    eye->profileId = profile;
    eye->position = {300 * U, 40 * U, -70 * U};
    eye->area = 3;
    eye->spawnSlot = -1;
    eye->size = profile == kProfileBigOculon ? 2 * U : U;
    eye->classVector = {eye->size, eye->size, eye->size};
    eye->targetSpin = 9472;
    eye->wobbleAmplitude = 1280;
    eye->deathCounter = 46;
    return eye;
}

void clear_records() {
    g_sounds.clear();
    g_dust.clear();
    g_spawned.clear();
    g_kept.clear();
}

TEST(OculonDefeat, TheSpinApproachesItsTargetAndSoundsAtEveryLapOfItsSum) {
    struct Case {
        const char* what;
        s16 speed, target;
        s32 travel;
        s16 speed_after;
        s32 travel_after;
        size_t sounds;
    };
    const Case cases[] = {
        {"from rest", 0, 9472, 0, 300, 300, 0},
        {"the last step stops on the target", 9400, 9472, 1000, 9472, 10472, 0},
        {"at the target", 9472, 9472, 0, 9472, 9472, 0},
        {"a lap passed keeps the rest", 9472, 9472, 131000, 9472, 9402, 1},
        {"exactly a lap", 9472, 9472, 131070 - 9472, 9472, 0, 1},
        {"the other way round", -9472, -9472, -130000, -9472, -8402, 1},
        {"slowing toward the other way", 100, -9472, 10, -200, -190, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Oculon* eye = dying_eye(kProfileOculon);
        eye->horzSpeed = static_cast<fx32>(0x12340000u | u16(k.speed));
        eye->targetSpin = k.target;
        eye->spinTravel = k.travel;
        eye->rotation[1] = 0x1000;
        clear_records();
        EXPECT_EQ(Oculon_StepDefeat(eye), 1);
        EXPECT_EQ(eye->spinSpeed(), k.speed_after);
        EXPECT_EQ(static_cast<u32>(eye->horzSpeed) >> 16, 0x1234u) << "the high half of the word is kept";
        EXPECT_EQ(eye->rotation[1], u16(0x1000 + k.speed_after));
        EXPECT_EQ(eye->spinTravel, k.travel_after);
        ASSERT_EQ(g_sounds.size(), k.sounds);
        for (u32 id : g_sounds) EXPECT_EQ(id, 281u);
    }
}

TEST(OculonDefeat, ItWobblesForItsCounterThenPlaysItsAnimationThenShrinks) {
    Oculon* eye = dying_eye(kProfileOculon);
    Animation::Start(&eye->model.anim, 10, kAnimHold, U, 0);
    // The wobble: 46 frames of a fading swing, the phase back by 45 degrees.
    s32 amplitude = 1280;
    u16 phase = 0;
    for (int frame = 1; frame <= 46; ++frame) {
        SCOPED_TRACE("wobble frame " + std::to_string(frame));
        ASSERT_EQ(eye->deathStep, 0);
        Oculon_StepDefeat(eye);
        const double swing = amplitude * std::sin(phase * 2.0 * M_PI / 65536.0);
        EXPECT_NEAR(static_cast<s16>(eye->rotation[0]), swing, 2.0);
        phase = u16(phase - 0x2000);
        amplitude = amplitude > 27 ? amplitude - 27 : 0;
        EXPECT_EQ(eye->wobblePhase, phase);
        EXPECT_EQ(eye->wobbleAmplitude, amplitude);
    }
    EXPECT_EQ(eye->deathStep, 1);
    // The animation: advanced once a frame until it stands at its end.
    int frames = 0;
    while (eye->deathStep == 1 && frames < 100) {
        Oculon_StepDefeat(eye);
        ++frames;
    }
    // The frame counter's own end: as many advances as a copy of it takes.
    Animation reference{};
    Animation::Start(&reference, 10, kAnimHold, U, 0);
    int advances = 0;
    while (!Animation::IsAtEnd(&reference) && advances < 100) {
        Animation::Advance(&reference);
        ++advances;
    }
    ASSERT_GT(advances, 1);
    EXPECT_EQ(frames, advances);
    EXPECT_EQ(eye->size, U) << "the size waits for the animation";
    // The shrink: 164 a frame to 164, the scales and the body's radius with it.
    frames = 0;
    while (eye->deathStep == 2 && frames < 100) {
        Oculon_StepDefeat(eye);
        ++frames;
        ASSERT_EQ(eye->classVector.x, eye->size);
        ASSERT_EQ(eye->classVector.z, eye->size);
        ASSERT_EQ(eye->body.radius, eye->size * 85);
    }
    EXPECT_EQ(frames, 24);
    EXPECT_EQ(eye->size, 164);
    EXPECT_EQ(eye->body.radius, 164 * 85);
    EXPECT_EQ(eye->deathStep, 3);
    EXPECT_TRUE(g_spawned.empty()) << "no reward before the last step";
}

TEST(OculonDefeat, TheRewardByProfileThenTheSoundAndTheRemoval) {
    struct Case {
        const char* what;
        u16 profile;
        s8 level;
        u16 spawned;
        u32 param;
        fx32 rise;
        std::vector<u32> effects;
        bool levelBit;
    };
    const Case cases[] = {
        {"OCULON: a blue coin above it and a smoke puff", kProfileOculon, 12, 290, 2, 120 * U, {290, 291}, false},
        {"BIG_OCULON: its star of kind 4 and three effects", kProfileBigOculon, 12, 178, 5 | 4 << 4, 0,
         {292, 293, 294}, false},
        {"in level 46 its level bit is set too", kProfileOculon, 46, 290, 2, 120 * U, {290, 291}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pending_level().currentLevel = k.level;
        Oculon* eye = dying_eye(k.profile);
        eye->param = 0x35;  // star 5 for the big eye
        eye->starSlot = 4;
        eye->spawnSlot = 9;
        LevelPart_ClearFlagBit(9);
        eye->deathStep = 3;
        clear_records();
        Oculon_StepDefeat(eye);
        ASSERT_EQ(g_spawned.size(), 1u);
        EXPECT_EQ(g_spawned[0].id, k.spawned);
        EXPECT_EQ(g_spawned[0].param, k.param);
        EXPECT_EQ(g_spawned[0].area, 3);
        EXPECT_EQ(g_spawned[0].at.x, 300 * U);
        EXPECT_EQ(g_spawned[0].at.y, 40 * U + k.rise);
        std::vector<u32> effects;
        for (const Dust& d : g_dust) effects.push_back(d.effect);
        EXPECT_EQ(effects, k.effects);
        EXPECT_EQ(g_sounds, std::vector<u32>{196});
        EXPECT_TRUE(eye->shouldBeKilled);
        EXPECT_EQ(eye->IsSpawnSlotDead(), k.levelBit);
        if (k.profile == kProfileBigOculon) EXPECT_EQ(eye->starSlot, 255) << "the star's slot is given back";
        // A later frame of the same eye spawns nothing more.
        clear_records();
        Oculon_StepDefeat(eye);
        EXPECT_TRUE(g_spawned.empty());
        EXPECT_TRUE(g_sounds.empty());
    }
    pending_level().currentLevel = 0;
}

TEST(OculonDefeat, TheEmittersFollowTheEyeOnlyWhileBothExist) {
    struct Case {
        u32 dust, spark;
        bool follow;
    };
    const Case cases[] = {{1, 2, true}, {1, 0, false}, {0, 2, false}, {0, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.dust) + "/" + std::to_string(k.spark));
        Oculon* eye = dying_eye(kProfileOculon);
        eye->dustEmitter = k.dust;
        eye->sparkEmitter = k.spark;
        g_kept_emitters[0].scale = g_kept_emitters[1].scale = 4096;
        clear_records();
        Oculon_StepDefeat(eye);
        if (!k.follow) {
            EXPECT_TRUE(g_kept.empty());
            EXPECT_EQ(g_kept_emitters[0].scale, 4096);
            continue;
        }
        ASSERT_EQ(g_kept.size(), 2u);
        EXPECT_EQ(g_kept[0].effect, 314u);
        EXPECT_EQ(g_kept[1].effect, 315u);
        EXPECT_EQ(g_kept[0].handle, 1u);
        EXPECT_EQ(g_kept[1].at.z, -70 * U);
        EXPECT_EQ(g_kept_emitters[0].scale, 0x7FFF);
        EXPECT_EQ(g_kept_emitters[1].scale, 0x7FFF);
    }
}

// ---- The biting plant's shrink and regrow ----

Fangbloom* plant_in(u32 state) {
    void* block = low_map(sizeof(Fangbloom));
    std::memset(block, 0, sizeof(Fangbloom));
    auto* plant = static_cast<Fangbloom*>(block);
    plant->profileId = kProfileFangbloom;
    plant->position = {-20 * U, 10 * U, 600 * U};
    plant->area = 2;
    plant->state = state;
    return plant;
}

// Runs a state as the plant's Behavior does: its step, then the count (kept
// from 0 on every change of state). Gives the frames it took.
int run_state(Fangbloom* plant, s32 (*step)(Fangbloom*), int limit) {
    const u32 state = plant->state;
    int frames = 0;
    while (plant->state == state && frames < limit) {
        EXPECT_EQ(step(plant), 1);
        ++frames;
        plant->stateFrames = plant->state == state ? plant->stateFrames + 1 : 0;
    }
    return frames;
}

TEST(FangbloomStates, RegrowFromAThirdToFullThenRest) {
    Fangbloom* plant = plant_in(8);
    plant->classVector = {0, 0, 0};  // as the pop left it
    EXPECT_EQ(Fangbloom::StateRegrow(plant), 1);
    EXPECT_EQ(plant->classVector.x, 1310 + 82) << "the first frame starts from 0.32";
    plant->stateFrames = 1;
    std::vector<fx32> seen{plant->classVector.x};
    while (plant->state == 8 && seen.size() < 100) {
        Fangbloom::StateRegrow(plant);
        ++plant->stateFrames;
        seen.push_back(plant->classVector.x);
        EXPECT_EQ(plant->classVector.y, plant->classVector.x);
        EXPECT_EQ(plant->classVector.z, plant->classVector.x);
    }
    EXPECT_EQ(seen.size(), 34u) << "1310 + 33 x 82 = 4016; the 34th step passes 4095";
    EXPECT_EQ(seen[32], 1310 + 33 * 82);
    EXPECT_EQ(plant->classVector.x, 0x1000);
    EXPECT_EQ(plant->state, 0u);
}

TEST(FangbloomStates, APopShrinksFromFullAndGivesItsBlueCoinOnce) {
    struct Case {
        const char* what;
        u8 coin;
        fx32 scale;  // the scale when the state is entered (reset on its first frame)
    };
    const Case cases[] = {{"with a blue coin", 1, 0x800}, {"without", 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fangbloom* plant = plant_in(6);
        plant->carriesBlueCoin = k.coin;
        plant->classVector = {k.scale, k.scale, k.scale};
        plant->popEmitters[0] = 1;
        plant->popEmitters[1] = 2;
        clear_records();
        // 4096 / 163 = 25.1: the 26th shrink reaches 0.
        EXPECT_EQ(run_state(plant, &Fangbloom::StatePop, 100), 26);
        EXPECT_EQ(plant->state, 7u);
        EXPECT_EQ(plant->classVector.x, 0);
        EXPECT_EQ(g_sounds, std::vector<u32>{287}) << "one sound, on the first frame";
        ASSERT_EQ(g_kept.size(), 52u);
        for (size_t i = 0; i < g_kept.size(); ++i) {
            EXPECT_EQ(g_kept[i].effect, i % 2 ? 253u : 252u);
            EXPECT_EQ(g_kept[i].handle, i % 2 ? 2u : 1u);
            EXPECT_EQ(g_kept[i].at.y, 10 * U + 30 * U);
        }
        ASSERT_EQ(g_spawned.size(), k.coin ? 1u : 0u);
        if (k.coin) {
            EXPECT_EQ(g_spawned[0].id, 290);
            EXPECT_EQ(g_spawned[0].param, 0u);
            EXPECT_EQ(g_spawned[0].at.y, 10 * U + 120 * U);
            EXPECT_EQ(g_spawned[0].area, 2);
        }
        EXPECT_EQ(plant->carriesBlueCoin, 0) << "the coin is forgotten";
        // Popped again (a later defeat): no second coin.
        plant->state = 6;
        plant->stateFrames = 0;
        clear_records();
        run_state(plant, &Fangbloom::StatePop, 100);
        EXPECT_TRUE(g_spawned.empty());
    }
}

// ---- The villain's leap back onto its arena ----

constexpr fx32 kFloor = 300 * U;

Gorrak* villain_in(u8 phase) {
    void* block = low_map(sizeof(Gorrak));
    std::memset(block, 0, sizeof(Gorrak));
    auto* v = static_cast<Gorrak*>(block);
    v->floorHeight = kFloor;
    v->position = {1000 * U, kFloor - 1000 * U, 500 * U};
    v->leapPhase = phase;
    g_villain = {};
    g_sounds.clear();
    return v;
}

TEST(VillainLeap, TheSpinTurnsPitchAndRollAFullTurnIn32FramesHiddenBelowTheFloor) {
    Gorrak* v = villain_in(0);
    v->rotation[0] = 0x1234;
    v->rotation[2] = 0x4321;
    v->horzSpeed = 5 * U;
    v->velocity.y = 7 * U;
    v->oneFrame = 9;
    for (int frame = 1; frame <= 32; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(v->leapPhase, 0);
        EXPECT_EQ(Gorrak::StepLeapIn(v), 1);
        ++v->actionTimer;  // the villain's own update counts the action's frames
        EXPECT_EQ(v->rotation[0], u16(frame * 0x800)) << "set to 0 first while the action timer is 0";
        EXPECT_EQ(v->rotation[2], u16(frame * 0x800));
        EXPECT_EQ(v->flags & 0x10000u, 0x10000u);
        EXPECT_EQ(v->position.y, kFloor - 1000 * U);
        EXPECT_EQ(v->horzSpeed, 0);
        EXPECT_EQ(v->velocity.y, 0);
        EXPECT_EQ(v->oneFrame, 0);
    }
    EXPECT_EQ(v->leapPhase, 1);
    using Anim = std::pair<u32, u32>;
    EXPECT_EQ(g_villain.animations, (std::vector<Anim>{{11, 0x40000000}})) << "the take-off starts once";
    EXPECT_EQ(g_villain.probes, 0) << "below its floor the ground is not probed";
    // With the action timer running the angles go on from where they are.
    Gorrak* w = villain_in(0);
    w->actionTimer = 3;
    w->rotation[0] = 0x1000;
    Gorrak::StepLeapIn(w);
    EXPECT_EQ(w->rotation[0], 0x1800);
}

TEST(VillainLeap, TheHideStepPutsItBackOnTheRimButNeverInward) {
    struct Case {
        const char* what;
        fx32 distance;
        u16 yawToCentre;
        u8 latch;
        Vec3 at;  // x and z after the step (y: 1000.0 below the floor unless latched)
    };
    const Case cases[] = {
        {"inside the rim: where it is", 3000 * U, 0x8000, 0, {1000 * U, 0, 500 * U}},
        {"just inside", 3800 * U - 1, 0x8000, 0, {1000 * U, 0, 500 * U}},
        {"on the rim at +z (the centre behind it)", 3800 * U, 0x8000, 0, {0, 0, 3800 * U}},
        {"outside, centre toward -x: at +x", 5000 * U, 0xC000, 0, {3800 * U, 0, 0}},
        {"latched: not moved", 5000 * U, 0xC000, 1, {1000 * U, 0, 500 * U}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Gorrak* v = villain_in(0);
        v->actionTimer = 1;
        v->centreDistance = k.distance;
        v->yawToCentre = k.yawToCentre;
        v->hideLatch = k.latch;
        v->position.y = kFloor - 50 * U;
        v->horzSpeed = 9 * U;
        v->oneFrame = 255;
        Gorrak::StepLeapIn(v);
        EXPECT_NEAR(v->position.x, k.at.x, 8);
        EXPECT_NEAR(v->position.z, k.at.z, 8);
        EXPECT_EQ(v->position.y, k.latch ? kFloor - 50 * U : kFloor - 1000 * U);
        EXPECT_EQ(v->horzSpeed, k.latch ? 9 * U : 0);
        EXPECT_EQ(v->oneFrame, 0) << "cleared even when latched";
    }
}

TEST(VillainLeap, TheTakeOffWaitsForFrame32ThenJumpsTowardTheCentre) {
    Gorrak* v = villain_in(1);
    Animation::Start(&v->body.anim, 60, 0x40000000, U, 0);
    v->yawToCentre = 0x3000;
    v->gravity = -U;
    v->secondCounter = 77;
    v->body.anim.frame = 0x20000 - 1;
    Gorrak::StepLeapIn(v);
    EXPECT_EQ(v->leapPhase, 1);
    EXPECT_EQ(v->position.y, kFloor - 1000 * U) << "hidden until frame 32";
    EXPECT_TRUE(g_sounds.empty());
    v->body.anim.frame = 0x20000;
    Gorrak::StepLeapIn(v);
    EXPECT_EQ(v->leapPhase, 2);
    EXPECT_EQ(v->rotation[1], 0x3000);
    EXPECT_EQ(v->motionAngle[1], 0x3000);
    EXPECT_EQ(v->velocity.y, 40 * U);
    EXPECT_EQ(v->gravity, 0);
    EXPECT_EQ(v->oneFrame, 255);
    EXPECT_EQ(v->secondCounter, 0);
    EXPECT_EQ(g_sounds, std::vector<u32>{177});
}

TEST(VillainLeap, InFlightItCruisesOrBrakesNearTheCentreOverItsFloor) {
    struct Case {
        const char* what;
        u8 mode;
        fx32 distance, y, speed;
        bool ground;
        fx32 groundHeight;
        fx32 speed_after, gravity_after;
    };
    const Case cases[] = {
        {"far out: toward 75.0 by 2.0", 0, 4000 * U, kFloor, 10 * U, false, 0, 12 * U, -U},
        {"near the centre over the floor: toward 0 by 5.0", 0, 2200 * U, kFloor + U, 10 * U, true, kFloor + 99 * U,
         5 * U, -U},
        {"near but the ground far below: cruise", 0, 2200 * U, kFloor, 10 * U, true, kFloor - 100 * U, 12 * U, -U},
        {"no ground found: 2000.0 below counts as far", 0, 2200 * U, kFloor, 10 * U, false, 0, 12 * U, -U},
        {"2400.0 brakes in fight mode 1 only", 1, 2400 * U, kFloor, 10 * U, true, kFloor, 5 * U, -U},
        {"2400.0 cruises in fight mode 2", 2, 2400 * U, kFloor, 10 * U, true, kFloor, 12 * U, -U},
        {"at the cruise speed", 0, 4000 * U, kFloor, 75 * U, false, 0, 75 * U, -U},
        {"below its floor: left alone", 0, 4000 * U, kFloor - 1, 10 * U, true, kFloor, 10 * U, -3 * U},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Gorrak* v = villain_in(2);
        v->fightMode = k.mode;
        v->centreDistance = k.distance;
        v->position.y = k.y;
        v->horzSpeed = k.speed;
        v->gravity = -3 * U;
        g_villain.ground = k.ground;
        g_villain.groundHeight = k.groundHeight;
        Gorrak::StepLeapIn(v);
        EXPECT_EQ(v->horzSpeed, k.speed_after);
        EXPECT_EQ(v->gravity, k.gravity_after);
        EXPECT_EQ(v->leapPhase, 2);
        EXPECT_EQ(g_villain.matrices, 1);
        if (k.y >= kFloor) {
            EXPECT_EQ(g_villain.probes, 1);
            EXPECT_EQ(g_villain.probeFrom.y, kFloor + 150 * U) << "probed from 150.0 above the floor";
        }
    }
}

TEST(VillainLeap, ALandingByMeshAndFightMode) {
    struct Case {
        const char* what;
        bool mesh;
        u8 mode;
        int fallOffs;
        s32 action, argument;
        fx32 gravity;
    };
    const Case cases[] = {
        {"off the meshes, mode 0: the fall-off", false, 0, 1, 5, 6, -U},
        {"on a mesh, mode 0: nothing more", true, 0, 0, 5, 6, -U},
        {"on a mesh, mode 2: action 13", true, 2, 0, 13, 0x4000, -2 * U},
        {"off the meshes, mode 2: the fall-off", false, 2, 1, 5, 6, -U},
        {"on a mesh, mode 1: action 19", true, 1, 0, 19, 6, -2 * U},
        {"off the meshes, mode 1: fall-off and action 19", false, 1, 1, 19, 6, -2 * U},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Gorrak* v = villain_in(2);
        v->fightMode = k.mode;
        v->position.y = kFloor;
        v->centreDistance = 4000 * U;
        v->action = 5;
        v->actionArgument = 6;
        v->arenaSerial = 0xABCD;
        g_villain.ground = true;
        g_villain.mesh = k.mesh;
        g_villain.groundHeight = kFloor;
        g_villain.landing = 1;
        Gorrak::StepLeapIn(v);
        EXPECT_EQ(v->leapPhase, 3);
        EXPECT_EQ(g_villain.fallOffs, k.fallOffs);
        EXPECT_EQ(v->action, k.action);
        EXPECT_EQ(v->actionArgument, k.argument);
        EXPECT_EQ(v->gravity, k.gravity);
        EXPECT_EQ(v->arenaSerial, 0xABCDu) << "no arena actor: the serial is kept";
        EXPECT_EQ(g_villain.matrices, 1);
    }
}

TEST(VillainLeap, LandedItEndsWithItsAnimation) {
    Gorrak* v = villain_in(3);
    Animation::Start(&v->body.anim, 20, 0x40000000, U, 0);
    v->action = 19;
    v->gravity = 0;
    Gorrak::StepLeapIn(v);
    EXPECT_EQ(v->flags & 0x10000u, 0x10000u) << "set while the landing animation plays";
    EXPECT_EQ(v->action, 19);
    v->body.anim.frame = 20 * U - 1;
    ASSERT_TRUE(Animation::IsAtEnd(&v->body.anim));
    Gorrak::StepLeapIn(v);
    EXPECT_EQ(v->flags & 0x10000u, 0u);
    EXPECT_EQ(v->action, 0);
    EXPECT_EQ(v->gravity, -2 * U);
}

}  // namespace
