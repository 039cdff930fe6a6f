// The course actors' small helpers: the closest-player range test and the yaw
// to the farthest player the search recorded (the first of equals), the
// footstep of a walking enemy (once per window visit, the dust beside the
// foot of its window and scaled by its size, none in water), and the action
// parameter a player is given.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/actors/enemy/course_actor_helpers.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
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

void* game_player_actor(int slot) { return slot >= 0 && slot < 4 ? g_seats[slot] : nullptr; }
u8* player_action_param_byte(Player*) { return g_has_action_byte ? &g_action_byte : nullptr; }

extern "C" {
void __wrap__ZN5Sound9PlayBank3EjPKi(u32 id, const fx32*) { g_sounds.push_back(id); }
ParticleEmitter* __wrap__ZN5dPa_c5SpawnEjiii(u32 effect, fx32 x, fx32 y, fx32 z) {
    g_dust.push_back({effect, {x, y, z}});
    return g_emitter;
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

}  // namespace
