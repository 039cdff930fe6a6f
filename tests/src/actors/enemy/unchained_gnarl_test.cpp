// The unchained biting ball through the registry's row and the frame: its
// path (one point, none, a damaged count), the chain behind it, the stun and
// its scale, the bite, the versus coins and the reward star it keeps until
// the star is collected.
#include <gtest/gtest.h>

#include "src/actors/castle/moat_water.h"
#include "src/actors/common/power_star.h"
#include "src/actors/enemy/unchained_gnarl.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"
#include "tests/src/actors/enemy/grounds_world.h"

namespace {

using grounds_world::kWhole;
using grounds_world::grounds_player;
using enemy_world::made;
using enemy_world::made_count;

// Tests drive the ball by writing its path, hit fields or position by hand and then stepping
// frames, so each expectation belongs to a known frame count. Lengths are fixed point with kWhole
// as 1.0.
struct Gnarl : grounds_world::World {
    UnchainedGnarl* ball(u32 param, Vec3 at = {0, 0, 0}) {
        return static_cast<UnchainedGnarl*>(spawn(kProfileUnchainedGnarl, param, at));
    }
    // The ball as its InitResources leaves it, before its first frame.
    UnchainedGnarl* placed(u32 param, Vec3 at = {0, 0, 0}) {
        // Static storage keeps the pointer handed to Actor::Spawn valid after this returns, though
        // the next call overwrites the value.
        static Vec3 position;
        position = at;
        return static_cast<UnchainedGnarl*>(
            static_cast<dActor_c*>(Actor::Spawn(kProfileUnchainedGnarl, param, &position, nullptr, 0, 0xFFFF)));
    }
    // Gives the first created actor whose id is 178 or 179, in creation order, or null when
    // neither was made.
    dActor_c* reward() {
        for (const enemy_world::Made& m : made())
            if (m.id == 178 || m.id == 179) return m.actor;
        return nullptr;
    }
};

TEST_F(Gnarl, OnAOnePointPathItHopsOnTheSpot) {
    // A failed ASSERT returns from the lambda only; since the lambda holds the whole body, that
    // still ends the test.
    enemy_world::on_low_stack([&] {
        grounds_world::set_path({{300, 0, 0}});
        UnchainedGnarl* g = placed(0xFF);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->pointCount, 1);
        EXPECT_EQ(g->point, 0);
        EXPECT_EQ(g->position.x, 300 * kWhole);
        EXPECT_EQ(g->position.y, 100 * kWhole);
        const Vec3 point = {300 * kWhole, 0, 0};
        // With one point, stepping from index 0 wraps straight back to 0, so the index must hold
        // in every frame, near the point or far from it.
        for (int i = 0; i < 100; ++i) {
            frames(1);
            EXPECT_EQ(g->point, 0) << "the next point wraps to itself";
            // The heading is compared only in frames that end more than 400.0 from the point;
            // nearer than that, no yaw is expected.
            if (Vec3::HorzDist(&g->position, &point) > 400 * kWhole)
                EXPECT_EQ(g->targetYaw, u16(Vec3_HorzAngle(&g->position, &point))) << "it keeps turning back to it";
        }
    });
}

TEST_F(Gnarl, APathOfNoPointsKeepsItWhereItWasPlaced) {
    enemy_world::on_low_stack([&] {
        grounds_world::set_path({});
        // The nonzero spawn position shows that an empty path leaves the ball's own x in place
        // instead of moving it to a path point.
        UnchainedGnarl* g = ball(1, {50 * kWhole, 0, 70 * kWhole});
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->pointCount, 0);
        EXPECT_EQ(g->position.x, 50 * kWhole);
        const u16 yaw = g->motionAngle[1];
        frames(10);
        EXPECT_EQ(g->motionAngle[1], yaw) << "no point to turn to";
    });
}

TEST_F(Gnarl, ItFollowsItsPathPointByPoint) {
    enemy_world::on_low_stack([&] {
        grounds_world::set_path({{0, 0, 0}, {0, 0, 1000}, {1000, 0, 1000}});
        UnchainedGnarl* g = placed(0);
        ASSERT_NE(g, nullptr);
        // The ball starts on point 1, not point 0, so its first frame already counts as an arrival
        // and moves the target on to point 2.
        EXPECT_EQ(g->point, 1);
        EXPECT_EQ(g->position.z, 1000 * kWhole);
        frames(1);
        EXPECT_EQ(g->point, 2) << "point 1 is reached at once";
        // From (0, 1000) to (1000, 1000) is a quarter turn, 0x4000 of 0x10000; the margin of 0x200
        // is under 3 degrees.
        EXPECT_NEAR(s16(g->targetYaw), 0x4000, 0x200) << "toward +x";
        // Putting the ball on point 2 by hand replaces the travel; y is kept, so only the
        // horizontal place changes.
        g->position = {1000 * kWhole, g->position.y, 1000 * kWhole};
        frames(1);
        EXPECT_EQ(g->point, 0) << "after the last point comes the first";
    });
}

TEST_F(Gnarl, TheChainHangsBehindInLinksOf50) {
    enemy_world::on_low_stack([&] {
        UnchainedGnarl* g = ball(1);
        ASSERT_NE(g, nullptr);
        frames(5);
        // Starts at 1 because each link is measured against the one before it; gaps from 39.0 to
        // 61.0 pass.
        for (int i = 1; i < kGnarlLinks; ++i) {
            const fx32 gap = Vec3::Dist(&g->linkPos[i], &g->linkPos[i - 1]);
            EXPECT_NEAR(gap, 50 * kWhole, 11 * kWhole) << i << ": 50.0 apart, less the wave's 10.0";
        }
    });
}

TEST_F(Gnarl, AStunnedBallShrinksBackInFourFramesAndBitesNobodyFor90) {
    enemy_world::on_low_stack([&] {
        UnchainedGnarl* g = ball(1);
        ASSERT_NE(g, nullptr);
        g->cylinder.hitFlags = 0x4000;
        g->cylinder.hitOwnerId = grounds_player()->serialId;
        frames(1);
        EXPECT_EQ(g->stunTimer, 90);
        EXPECT_EQ(g->classVector.x, 0x2000);
        // The scale falls from 2.0 by 0x500 a frame: 0x1B00, 0x1600, 0x1100. A fourth full step
        // would give 0xC00, so it stops at 0x1000, which is 1.0.
        const fx32 expected[4] = {0x2000 - 0x500, 0x2000 - 0xA00, 0x2000 - 0xF00, 0x1000};
        for (fx32 e : expected) {
            frames(1);
            EXPECT_EQ(g->classVector.x, e);
            EXPECT_EQ(g->classVector.y, e);
        }
        const u16 yaw = g->motionAngle[1];
        g->cylinder.hitFlags = 1;
        g->cylinder.hitOwnerId = grounds_player()->serialId;
        frames(1);
        EXPECT_FALSE(grounds_player()->IsInState(ST_HURT)) << "stunned, it does not bite";
        EXPECT_EQ(g->motionAngle[1], yaw);
        EXPECT_EQ(g->horzSpeed, 0);
        // The timer read 90 after the hit; four shrinking frames and the touch frame bring it to
        // 85, and 84 more leave 1.
        frames(84);
        EXPECT_EQ(g->stunTimer, 1) << "the 90th stunned frame is next";
        frames(1);
        EXPECT_EQ(g->stunTimer, 0);
    });
}

TEST_F(Gnarl, AnEggWithItsFlagStunsAndAPlainTouchBites) {
    enemy_world::on_low_stack([&] {
        UnchainedGnarl* g = ball(1);
        ASSERT_NE(g, nullptr);
        dActor_c* egg = spawn(9, 0, {5000 * kWhole, 0, 0});
        ASSERT_NE(egg, nullptr);
        // Both hits name the same egg as owner, so the flag alone decides: 0x1 leaves the timer at
        // 0, 0x2000 starts it at 90.
        g->cylinder.hitFlags = 0x1;
        g->cylinder.hitOwnerId = egg->serialId;
        frames(1);
        EXPECT_EQ(g->stunTimer, 0) << "an egg without flag 0x2000";
        g->cylinder.hitFlags = 0x2000;
        g->cylinder.hitOwnerId = egg->serialId;
        frames(1);
        EXPECT_EQ(g->stunTimer, 90);
    });
}

TEST_F(Gnarl, OutsideVersusItKeepsASilverStarUntilTheStarIsCollected) {
    enemy_world::on_low_stack([&] {
        UnchainedGnarl* g = ball(0x301);
        ASSERT_NE(g, nullptr);
        frames(1);
        EXPECT_EQ(made_count(179), 1);
        dActor_c* star = reward();
        ASSERT_NE(star, nullptr);
        frames(2);
        // A reference, so it reads the last link where it stands after the two frames; the star
        // must match it exactly in x and y.
        const Vec3& end = g->linkPos[kGnarlLinks - 1];
        EXPECT_EQ(star->position.x, end.x);
        EXPECT_EQ(star->position.y, end.y);
        // Writing the state stands in for a player's pickup. On its next frame the ball drops the
        // star's id and sets rewardDone, and the ten frames after that show that no replacement is
        // made.
        static_cast<PowerStar*>(star)->state = kStarPickedUp;
        frames(1);
        EXPECT_EQ(g->rewardDone, 1);
        EXPECT_EQ(g->rewardId, 0u);
        frames(10);
        EXPECT_EQ(made_count(179), 1) << "no second star";
        EXPECT_EQ(made_count(178), 0);
    });
}

TEST_F(Gnarl, InVersusItDropsCoinsAndKeepsAStarWithItsMarker) {
    enemy_world::on_low_stack([&] {
        // Set before the ball is spawned, so both its creation and its frames see versus mode.
        game_level_words().versus_mode = 1;
        // A floor to land on: the moat water's mesh (a flat floor here).
        ASSERT_NE(spawn(kProfileCastleWater, 0, {1 * kWhole, 0, 0}), nullptr);
        grounds_world::set_path({{-400, 0, -400}, {400, 0, -400}, {400, 0, 400}, {-400, 0, 400}});
        UnchainedGnarl* g = ball(0x500);
        ASSERT_NE(g, nullptr);
        frames(1);
        EXPECT_EQ(made_count(178), 1);
        EXPECT_EQ(made_count(180), 1);
        for (const enemy_world::Made& m : made())
            if (m.id == 178 || m.id == 180) EXPECT_EQ(m.actor->param, 0x35u);
        // A coin every 200 frames, on a landing.
        frames(250);
        // 250 frames cover one wait of 200 but not a second, hence a single coin. A restart at 200
        // after frame 200 has run down by less than 50, so the timer is still well above the bound
        // of 50.
        EXPECT_EQ(made_count(288), 1);
        EXPECT_GT(g->coinTimer, 250 - 200) << "restarted at 200 on the coin's landing, after frame 200";
    });
}

}  // namespace
