// The dinosaur egg, created through the registry's own row and stepped by the
// frame on the synthetic floor with its wall: a thrown egg with no target keeps
// its launch yaw, an egg that stops moving breaks after 15 slow frames, and a
// homing egg takes five targets, never a sixth.
#include <gtest/gtest.h>

#include <set>

#include "platform/fixed_memory.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/collision/bgw.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "tests/src/actors/enemy/course_scene.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;

constexpr u32 kThrown = 1, kSpecial = 0x10, kFlyingFlag = 0x400, kTargetable = 0x10000000;

alignas(16) u8 g_egg_player[sizeof(Player)];
Player* player() { return reinterpret_cast<Player*>(g_egg_player); }

struct Eggs : enemy_world::World {
    void SetUp() override {
        course_scene::clear_colliders();
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        pending_level().currentLevel = 1;
        auto* level = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(level, course_scene::floor_and_wall(), nullptr);
        ASSERT_EQ(dBgW::Register(level, nullptr), 1u);
        enemy_world::list_player(player(), 0x7400);
        enemy_world::player_seat(0) = player();
        game_player_count_set(1);
        player()->position = {-1500 * kWhole, 0, -1500 * kWhole};
    }
    void TearDown() override {
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        pending_level().currentLevel = 0;
        course_scene::leave_lists();
        World::TearDown();
    }
    static dActor_c* spawn(u16 id, u32 param, Vec3 at, u16 yaw) {
        static Vec3 position;
        static u16 angles[3];
        position = at;
        angles[0] = angles[2] = 0;
        angles[1] = yaw;
        return static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, -1, 0xFFFF));
    }
    static DinnetEgg* egg(u32 param, Vec3 at, u16 yaw) {
        dActor_c* a = spawn(kDinnetEggId, param, at, yaw);
        if (!a) return nullptr;
        const u32 serial = a->serialId;
        course_scene::step_frame();
        return static_cast<DinnetEgg*>(dActor_c::FindWithUniqueId(serial));
    }
};

TEST_F(Eggs, WithNoTargetAThrownEggFliesOnItsLaunchYaw) {
    enemy_world::on_low_stack([&] {
        DinnetEgg* e = egg(kThrown, {0, 300 * kWhole, 0}, 0);  // toward +z: open floor
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->target, 0u);
        EXPECT_EQ(e->hops, 0);
        e->actorFlags |= kFlyingFlag;  // the player's throw
        for (int i = 0; i < 12; ++i) {
            const Vec3 before = e->position;
            course_scene::step_frame();
            ASSERT_EQ(dActor_c::FindWithUniqueId(e->serialId), e) << i;
            EXPECT_EQ(e->motionAngle[1], 0) << i;
            EXPECT_EQ(e->position.x, 0) << i;
            EXPECT_GT(e->position.z - before.z, 90 * kWhole) << i;
        }
    });
}

TEST_F(Eggs, AnEggThatStopsMovingBreaksAfter15SlowFrames) {
    enemy_world::on_low_stack([&] {
        // Thrown at the wall, not yet flying: the wall holds it back.
        DinnetEgg* e = egg(kThrown, {900 * kWhole, 50 * kWhole, 0}, 0x4000);
        ASSERT_NE(e, nullptr);
        // Each frame the egg compares where it is with where it was at the
        // previous frame's test: count those frames as the egg sees them.
        int slow = 0, frames = 0;
        Vec3 last = e->lastPos;
        while (frames < 60) {
            const Vec3 start = e->position;
            slow = Vec3::HorzDist(&start, &last) < 50 * kWhole ? slow + 1 : 0;
            last = start;
            course_scene::step_frame();
            ++frames;
            if (e->broken) break;
            ASSERT_LT(slow, int(kEggStuckFrames)) << frames;
        }
        EXPECT_LT(frames, 60);
        EXPECT_TRUE(e->broken);
        EXPECT_EQ(slow, kEggStuckFrames);  // the fifteenth slow frame in a row broke it
        const u32 serial = e->serialId;
        course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    });
}

TEST_F(Eggs, AHomingEggTakesFiveTargetsAndNeverASixth) {
    enemy_world::on_low_stack([&] {
        std::vector<u32> targets;
        for (int i = 1; i <= 6; ++i) {
            dActor_c* t = spawn(enemy_world::kRewardIds[0], 0, {0, 300 * kWhole, i * 300 * kWhole}, 0);
            ASSERT_NE(t, nullptr);
            t->actorFlags |= kTargetable;
            targets.push_back(t->serialId);
        }
        course_scene::step_frame();
        DinnetEgg* e = egg(kSpecial | kThrown, {0, 300 * kWhole, 0}, 0);
        ASSERT_NE(e, nullptr);
        const u32 serial = e->serialId;
        e->actorFlags |= kFlyingFlag;
        std::set<u32> taken;
        for (int i = 0; i < 200 && !e->broken; ++i) {
            ASSERT_LE(e->hops, kEggTargets);
            if (e->target) taken.insert(e->target);
            ASSERT_NE(e->target, targets[5]) << i;
            course_scene::step_frame();
        }
        // The search after the fifth hit took nothing.
        if (e->target) taken.insert(e->target);
        for (u32 id : e->hitTargets) EXPECT_NE(id, targets[5]);
        EXPECT_EQ(e->hops, kEggTargets);
        EXPECT_EQ(taken, (std::set<u32>{targets[0], targets[1], targets[2], targets[3], targets[4]}));
        course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    });
}

}  // namespace
