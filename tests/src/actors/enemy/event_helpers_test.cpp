// The small routines shared by many enemies: the knock-away start, the
// cylinder's hitter and its protective-power mark, the obstacle turn (a wall
// before a ledge), the nearest actor of an id (never the caller), and the
// boss star that gives back the slot byte first.
#include <gtest/gtest.h>

#include <cstring>

#include "src/level/level_objects_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/player/player.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;

// Every call hands back the same static block, zeroed again, so a pointer from an earlier call
// then describes the newest player. No constructor runs: only the id, the position and the texture
// form are set, and everything else reads as zero.
Player* player_at(fx32 x, u8 texture_form) {
    alignas(16) static u8 block[sizeof(Player)];
    auto* p = reinterpret_cast<Player*>(block);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = kPlayerProfile;
    p->position = {x, 0, 0};
    p->mTextureForm = texture_form;
    return p;
}

using EventHelpers = enemy_world::World;

// The attacker stands 100 units along -x from the enemy, so the heading away from it is +x, a
// quarter of the 0x10000 turn. The speeds are in 4096ths of a unit: 0xA000 is 10 forward, 0x28000
// is 40 upward, -8192 is a pull of 2 and -0x32000 is a fall limit of 50.
TEST_F(EventHelpers, TheKnockAwayStartsDeathStateEightAwayFromTheAttacker) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* e = spawn_cap_enemy({0, 0, 0});
        dCapEnemy_c* attacker = spawn_cap_enemy({-100 * kWhole, 0, 0});
        ASSERT_NE(e, nullptr);
        ASSERT_NE(attacker, nullptr);
        // Starts from 0x10000005: the two bits that must go, and bit 2 as a witness that the start
        // masks the word instead of overwriting it.
        e->actorFlags = 0x10000001u | 0x4;
        const s16 spin[3] = {100, -200, 300};
        e->KnockAway(spin, attacker);
        EXPECT_EQ(e->deathState, 8u);
        EXPECT_EQ(e->actorFlags, 0x4u) << "bits 0 and 28 cleared, the rest kept";
        EXPECT_EQ(e->motionAngle[1], 0x4000) << "the attacker lies on -x: the enemy goes toward +x";
        EXPECT_EQ(e->deathTimer, 30);
        EXPECT_EQ(e->horzSpeed, 0xA000);
        EXPECT_EQ(e->velocity.y, 0x28000);
        EXPECT_EQ(e->gravity, -8192);
        EXPECT_EQ(e->terminalVelocity, -0x32000);
        EXPECT_EQ(e->spinSpeed[0], 100);
        EXPECT_EQ(e->spinSpeed[1], -200);
        EXPECT_EQ(e->spinSpeed[2], 300);
    });
}

// Two separate reasons for a null answer are checked: the bit is missing although the id is good,
// and the bit is set although the id belongs to nobody.
TEST_F(EventHelpers, TheHitterIsNamedOnlyUnderBit2000) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* hitter = spawn_cap_enemy({0, 0, 0});
        ASSERT_NE(hitter, nullptr);
        dCcAc_c cylinder;
        cylinder.hitOwnerId = hitter->serialId;
        cylinder.hitFlags = 0x2000;
        EXPECT_EQ(HitActorIfFlag2000(&cylinder), hitter);
        // All the low sixteen bits except 0x2000, so no other one of them can name the hitter in
        // its place.
        cylinder.hitFlags = 0xDFFF;
        EXPECT_EQ(HitActorIfFlag2000(&cylinder), nullptr);
        cylinder.hitFlags = 0x2000;
        cylinder.hitOwnerId = hitter->serialId + 1000;
        EXPECT_EQ(HitActorIfFlag2000(&cylinder), nullptr) << "no actor has that id";
    });
}

TEST_F(EventHelpers, TheContactMarkFollowsTheClosestPlayersProtectivePower) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* e = spawn_cap_enemy({0, 0, 0});
        ASSERT_NE(e, nullptr);
        struct Case {
            bool player;
            u8 power;
            u32 before, after;
        };
        // Only bit 1 of the kind may change: 0x5 gains it and becomes 0x7, 0x7 loses it and
        // becomes 0x5. The last case has no player, so its power of 1 counts for nothing and the
        // bit is cleared from 0x2.
        const Case cases[] = {{true, 1, 0x5, 0x7}, {true, 0, 0x7, 0x5}, {false, 1, 0x2, 0x0}};
        for (const Case& k : cases) {
            Player* p = player_at(10 * kWhole, k.power);
            enemy_world::player_seat(0) = k.player ? p : nullptr;
            game_player_count_set(k.player ? 1 : 0);
            // Emptied for each case, so that the closest player is worked out from the seat just
            // set and not carried over from the case before.
            closest_player_cache() = {};
            dCcAcPos_c cylinder;
            cylinder.kind = k.before;
            EXPECT_EQ(dCcAcPos_c::TrackPlayerContact(e, &cylinder), k.player ? p : nullptr);
            EXPECT_EQ(cylinder.kind, k.after) << k.player << " " << int(k.power);
        }
        // The seat, the count and the cache are globals that outlive the test, and the seat would
        // otherwise go on naming this test's static player block.
        enemy_world::player_seat(0) = nullptr;
        game_player_count_set(0);
        closest_player_cache() = {};
    });
}

TEST_F(EventHelpers, TheObstacleTurnPrefersTheWallToTheLedge) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* e = spawn_cap_enemy({0, 0, 0});
        ASSERT_NE(e, nullptr);
        // Deliberately different from the yaw of 0x4000 passed in: the ledge result of 0x9000 is
        // 0x1000 + 0x8000, which shows that a ledge turns the enemy back from its own motion angle
        // and not from the yaw it was given.
        e->motionAngle[1] = 0x1000;
        struct Case {
            bool wall;
            u8 ledge;
            s32 result;
            u16 yaw;
        };
        // Heading +x (0x4000) into a wall whose normal points -x: reflected to -x.
        const u16 reflected = dActor_c::ReflectAngle(-kWhole, 0, 0x4000);
        // With both obstacles the wall's answer wins. With neither, the result is 0 and the yaw
        // keeps its 0x4000.
        const Case cases[] = {{true, 1, 1, reflected}, {true, 0, 1, reflected}, {false, 1, 1, 0x9000},
                              {false, 0, 0, 0x4000}};
        for (const Case& k : cases) {
            dBgCh_Actr checker;
            checker.sphere.query = k.wall ? kSphWall : 0;
            checker.sphere.wall.normal = {-kWhole, 0, 0};
            e->ledge = k.ledge;
            u16 yaw = 0x4000;
            EXPECT_EQ(TurnFromObstacle(e, &checker, &yaw), k.result);
            EXPECT_EQ(yaw, k.yaw) << k.wall << " " << int(k.ledge);
        }
        // The cases take their expected yaw from ReflectAngle itself, so its value is pinned here
        // on its own: 0x4000 plus half a turn is 0xC000.
        EXPECT_EQ(reflected, 0xC000) << "a head-on wall turns the heading round";
    });
}

// The others lie 120, 300 and 400 units from the caller, each along a different axis, and the
// nearest is neither the first nor the last one spawned. The caller is at distance 0 from itself
// and would win if it were not left out.
TEST_F(EventHelpers, TheNearestActorOfAnIdIsNeverTheCaller) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* caller = spawn_cap_enemy({0, 0, 0});
        dCapEnemy_c* far = spawn_cap_enemy({300 * kWhole, 0, 0});
        dCapEnemy_c* near = spawn_cap_enemy({0, 0, -120 * kWhole});
        dCapEnemy_c* farther = spawn_cap_enemy({0, 400 * kWhole, 0});
        ASSERT_TRUE(caller && far && near && farther);
        EXPECT_EQ(FindNearestActorOfKind(caller, enemy_world::kCapEnemyId), near);
        // Seen from the near one, the caller is 120 units off and the next candidate about 323, so
        // the search also works from an actor spawned later.
        EXPECT_EQ(FindNearestActorOfKind(near, enemy_world::kCapEnemyId), caller);
        EXPECT_EQ(FindNearestActorOfKind(caller, 999), nullptr);
    });
}

TEST_F(EventHelpers, TheBossStarGivesBackTheSlotAndSpawnsTheStarOfItsKind) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* boss = spawn_cap_enemy({0, 0, 0});
        ASSERT_NE(boss, nullptr);
        boss->area = 2;
        u8 slot = 255;
        // The star is counted as a difference, so the check does not depend on what was made
        // before.
        const int before = enemy_world::made_count(178);
        const Vec3 at{5 * kWhole, 6 * kWhole, 7 * kWhole};
        dActor_c* star = SpawnStarForActor(boss, &slot, 3, &at, 4);
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(enemy_world::made_count(178), before + 1);
        // The two numbers share one parameter word: 3 in the low four bits and 4 in the next four,
        // which gives 0x43.
        EXPECT_EQ(star->param, 3u | 4u << 4);
        EXPECT_EQ(star->area, 2);
        EXPECT_EQ(slot, 255);
    });
}

}  // namespace
