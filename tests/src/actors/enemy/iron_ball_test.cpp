// The rolling iron ball, created through the registry's own row and stepped by
// the frame on a synthetic level (a floor with a wall facing the balls, one
// straight path): a spawner's live-ball limit, a rail ball that runs off the
// end of its path and breaks at the wall, and the kinds that have no routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/actors/common/iron_ball.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/player/player.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/src/actors/enemy/course_scene.h"

namespace {

using enemy_world::kWhole;

// The level's one path: two points along +x, from the origin to x = 300.
const PathRecord g_path_record{0, 2, 0, 0, 0};
const s16 g_path_nodes[6] = {0, 0, 0, 300, 0, 0};

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

struct IronBalls : enemy_world::World {
    void SetUp() override {
        course_scene::clear_colliders();
        World::SetUp();
        // The level's one path, in the world's path table.
        enemy_world::Paths& paths = enemy_world::level_paths();
        for (int i = 0; i < 6; ++i) paths.nodes[i] = g_path_nodes[i];
        paths.node_count = 2;
        paths.records[0] = g_path_record;
        paths.count = 1;
        paths.publish();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        pending_level().currentLevel = 1;
        auto* level = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(level, course_scene::floor_and_wall(), nullptr);
        ASSERT_EQ(dBgW::Register(level, nullptr), 1u);
        enemy_world::list_player(the_player(), 0x7200);
        enemy_world::player_seat(0) = the_player();
        game_player_count_set(1);
    }
    void TearDown() override {
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        pending_level().currentLevel = 0;
        course_scene::leave_lists();
        World::TearDown();
    }
    static RollingIronBall* spawn(u32 param, Vec3 at) {
        static Vec3 position;
        position = at;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(kProfileRollingIronBall, param, &position, nullptr, 0, 0xFFFF));
        if (!a) return nullptr;
        const u32 serial = a->serialId;
        course_scene::step_frame();
        return static_cast<RollingIronBall*>(dActor_c::FindWithUniqueId(serial));
    }
    // The live balls (not spawners) of the actor list.
    static std::vector<RollingIronBall*> balls() {
        std::vector<RollingIronBall*> out;
        for (dActor_c* a = dActor_c::FindWithActorId(kProfileRollingIronBall, nullptr); a;
             a = dActor_c::FindWithActorId(kProfileRollingIronBall, a)) {
            auto* b = static_cast<RollingIronBall*>(a);
            if (b->ballKind != kBallSpawner && !b->shouldBeKilled) out.push_back(b);
        }
        return out;
    }
};

}  // namespace


namespace {

TEST_F(IronBalls, ASpawnerNeverHasMoreThanSixBallsAliveThreeInLevel6) {
    for (const s8 level : {s8(1), s8(6)}) {
        SCOPED_TRACE(int(level));
        const u8 limit = level == 6 ? kIronBallLimitLevel6 : kIronBallLimit;
        enemy_world::on_low_stack([&] {
            pending_level().currentLevel = level;
            the_player()->position = {0, 0, 0};  // within the minimum distance: nothing yet
            // High above the floor, a player 2000 away and far below: free balls.
            RollingIronBall* spawner = spawn(0x10, {0, 3000 * kWhole, 0});
            ASSERT_NE(spawner, nullptr);
            the_player()->position = {2000 * kWhole, 0, 0};
            std::size_t most = 0;
            ASSERT_EQ(balls().size(), 0u);
            for (int i = 0; i < 1200; ++i) {
                course_scene::step_frame();
                most = std::max(most, balls().size());
                ASSERT_LE(spawner->liveBalls, limit) << i;
            }
            EXPECT_EQ(most, limit);
            ASSERT_EQ(spawner->liveBalls, limit);
            // One gone: its clean-up lowers the count and the spawner makes up
            // for it, never going past the limit.
            const u32 gone = balls().front()->serialId;
            balls().front()->MarkForDestruction();
            for (int i = 0; i < 5; ++i) {
                course_scene::step_frame();
                ASSERT_LE(spawner->liveBalls, limit) << i;
            }
            EXPECT_EQ(dActor_c::FindWithUniqueId(gone), nullptr);
            EXPECT_EQ(spawner->liveBalls, limit);
            EXPECT_EQ(balls().size(), limit);
            // Everything of this round gone before the next (a ball the
            // spawner asked for in its last frame is created a frame later).
            spawner->MarkForDestruction();
            for (int i = 0; i < 4; ++i) {
                for (RollingIronBall* b : balls()) b->MarkForDestruction();
                course_scene::step_frame();
            }
        });
    }
}

TEST_F(IronBalls, APlayerLevelWithTheSpawnerOrOutOfRangeGetsNoBall) {
    enemy_world::on_low_stack([&] {
        RollingIronBall* spawner = spawn(0x10, {0, 3000 * kWhole, 0});
        ASSERT_NE(spawner, nullptr);
        struct Case {
            Vec3 player;
        };
        for (const Case c : {Case{{2000 * kWhole, 2970 * kWhole, 0}}, Case{{1000 * kWhole, 0, 0}},
                             Case{{6600 * kWhole, 0, 0}}}) {
            the_player()->position = c.player;
            for (int i = 0; i < 200; ++i) course_scene::step_frame();
            EXPECT_EQ(spawner->liveBalls, 0);
        }
    });
}

TEST_F(IronBalls, ARailBallAtItsPathEndTurnsLooseAndBreaksAtTheNextWall) {
    enemy_world::on_low_stack([&] {
        the_player()->position = {-1500 * kWhole, 0, 1500 * kWhole};
        RollingIronBall* b = spawn(2, {0, 0, 0});
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->ballKind, kBallRail);
        EXPECT_EQ(b->pointIndex, 1);
        const u32 serial = b->serialId;
        int turned = -1;
        bool broke = false;
        for (int i = 0; i < 400 && !broke; ++i) {
            course_scene::step_frame();
            dActor_c* still = dActor_c::FindWithUniqueId(serial);
            if (!still) {
                broke = true;
                break;
            }
            if (turned < 0 && b->ballKind == kBallLoose) {
                turned = i;
                // It left the rail past the path's last point, rolling on.
                EXPECT_GE(b->position.x, 300 * kWhole);
            }
        }
        EXPECT_GE(turned, 0);
        EXPECT_TRUE(broke);
        // It broke at the wall, not before it.
        EXPECT_GT(b->position.x, 800 * kWhole);
        EXPECT_LT(b->position.x, 1000 * kWhole);
    });
}

TEST_F(IronBalls, ALooseBallLandingFastBouncesHigherThanItFell) {
    enemy_world::on_low_stack([&] {
        the_player()->position = {-1500 * kWhole, 0, 1500 * kWhole};
        RollingIronBall* b = spawn(3, {-500 * kWhole, 300 * kWhole, 0});
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->ballKind, kBallLoose);
        fx32 lowest = b->position.y, highest_after = 0;
        bool landed = false;
        for (int i = 0; i < 120; ++i) {
            course_scene::step_frame();
            if (!landed && b->checker.IsOnGround()) {
                landed = true;
                lowest = b->position.y;
            }
            if (landed) highest_after = std::max(highest_after, b->position.y);
        }
        ASSERT_TRUE(landed);
        EXPECT_GT(highest_after - lowest, 300 * kWhole);
    });
}

TEST_F(IronBalls, OnlyKindsZeroToFourAreCreated) {
    struct Case {
        u32 param;
        bool made;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}, Case{5, false},
                         Case{9, false}, Case{15, false}}) {
        SCOPED_TRACE(c.param);
        enemy_world::on_low_stack([&] {
            testing::internal::CaptureStderr();
            RollingIronBall* b = spawn(c.param, {0, 200 * kWhole, 0});
            const u32 serial = b ? b->serialId : 0;
            course_scene::step_frame();
            b = static_cast<RollingIronBall*>(dActor_c::FindWithUniqueId(serial));
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(b != nullptr, c.made);
            EXPECT_EQ(err.find("[ironball] kind " + std::to_string(c.param) + " has no routine; not created") !=
                          std::string::npos,
                      !c.made);
            if (b) b->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

// A player whose texture form a clear cap gave is untouchable: the ball
// passes through it, where the same attack of the giant character breaks it.
TEST_F(IronBalls, AnUntouchablePlayerPassesThroughABall) {
    enemy_world::on_low_stack([&] {
        Player* p = the_player();
        p->param = 2;  // the giant character
        for (const bool untouchable : {false, true}) {
            SCOPED_TRACE(untouchable ? "untouchable" : "plain");
            p->mTextureForm = 0;
            if (untouchable) Player_GivePowerB(p, 600);
            ASSERT_EQ(Player_IsUntouchable(p), untouchable);
            RollingIronBall* b = spawn(0, {0, 200 * kWhole, 0});
            ASSERT_NE(b, nullptr);
            b->cylinder.hitFlags = 0x40;  // an attack
            b->cylinder.hitOwnerId = p->serialId;
            EXPECT_EQ(b->Contact(), !untouchable) << "the giant's attack breaks the ball";
            b->MarkForDestruction();
            course_scene::step_frame();
        }
        p->mTextureForm = 0;
        p->mCapTimer = 0;
        p->param = 0;
    });
}

}  // namespace
