// The small routines the cap enemies share: the two shared enemy files taken
// and given back, names resolved against a keyed table, the hit mark of an
// attacking player, the far-player test, the course's cannon bit, the two
// one-line helpers; and the slot-19 body "reward then release".
#include <gtest/gtest.h>

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/shared_bodies.h"
#include "src/actors/enemy/enemy_routines.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/game_data_fixture.h"

// A synthetic course table, bound under its key for the whole program: level 1
// is course 3, level 2 course 31, level 3 course 40 (past the cannon word),
// level 7 (the high tower's, tests/src/actors/enemy/blocks_test.cpp) course 3,
// levels 8 and 18 (whose first star the level exits read, level_exit_test.cpp)
// courses 5 and 6; the others have no course.
namespace {
// Binds a synthetic course table during static initialization, before any test runs, then checks
// the shared enemy routines one at a time. Each test is built on the World fixture, which mounts
// the files, tables and heap the routines read. A test places its state directly (a player in seat
// 0, a flag on the enemy, a level number), calls one routine and compares the result. Seats,
// player count and the closest-player cache are shared by the whole program, so the tests that
// fill them also empty them again.
const bool g_courses_bound = [] {
    static u8 c[52];
    // 0xFF stands for no course, so levels not listed on the next line mark nothing.
    for (u8& b : c) b = 0xFF;
    c[1] = 3, c[2] = 31, c[3] = 40, c[7] = 3, c[8] = 5, c[18] = 6;
    static TestGameData data;
    data.bind("level.courses", c);
    return true;
}();
}  // namespace

namespace {

using enemy_world::kWhole;

// Returns the same static block on every call, zeroed first, so a second call wipes the player
// handed out before it. No constructor runs; only the profile id and position are filled in, and a
// test sets any other field itself.
Player* far_player(fx32 x) {
    alignas(16) static u8 block[sizeof(Player)];
    auto* p = reinterpret_cast<Player*>(block);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = kPlayerProfile;
    p->position = {x, 0, 0};
    return p;
}

using Routines = enemy_world::World;

TEST_F(Routines, TheSharedEnemyFilesAreTakenOnceAndGivenBackOnce) {
    enemy_world::on_low_stack([&] {
        SharedFilePtr* f = enemy_world::common_files();
        LoadCommonEnemyFiles();
        EXPECT_EQ(f[0].ref_count, 1);
        EXPECT_EQ(f[1].ref_count, 1);
        LoadCommonEnemyFiles();
        EXPECT_EQ(f[0].ref_count, 2);
        ReleaseCommonEnemyFiles();
        ReleaseCommonEnemyFiles();
        EXPECT_EQ(f[0].ref_count, 0);
        EXPECT_EQ(f[1].ref_count, 0);
        ReleaseCommonEnemyFiles();  // nothing held: nothing given back
        EXPECT_EQ(f[0].ref_count, 0);
        // Unbinds every table of the world, not just the enemy files; the next test's SetUp binds
        // them again.
        enemy_world::tables_on(false);
        LoadCommonEnemyFiles();  // no table: nothing loaded
        EXPECT_EQ(f[0].ref_count, 0);
    });
}

TEST_F(Routines, NamesResolveAgainstTheKeyedTable) {
    int a = 1, b = 2, c = 3;
    const KeyedRecord table[] = {{"eye_l", &a}, {"eye_r", &b}, {"mouth", &c}, {nullptr, &c}};
    // The last two entries start with non-null records, so finding null afterwards proves the
    // routine wrote there. The table's nameless end row carries &c, which would show up in list[3]
    // if the end marker were matched as a name.
    NamedEntry list[] = {{"mouth", nullptr}, {"eye_l", nullptr}, {"nose", &a}, {nullptr, &b}};
    ResolveNamedEntries(table, list);
    EXPECT_EQ(list[0].record, &c);
    EXPECT_EQ(list[1].record, &a);
    EXPECT_EQ(list[2].record, nullptr) << "a name the table lacks resolves to nothing";
    EXPECT_EQ(list[3].record, nullptr);
}

TEST_F(Routines, TheHitMarkFollowsTheClosestPlayersAttack) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* e = spawn_cap_enemy({0, 0, 0});
        // A failed ASSERT returns from the lambda only, which still ends the test because nothing
        // follows the call.
        ASSERT_NE(e, nullptr);
        Player* p = far_player(10 * kWhole);
        enemy_world::player_seat(0) = p;
        game_player_count_set(1);
        // The player attacks in its punch, kicks, ground pound and dive, and
        // always in its giant form.
        struct Case {
            const char* what;
            PlayerStateId state;
            u8 giant;
            // Only bit 0x2 is the hit mark; the other bits must survive. Punching turns 0x5 into
            // 0x7, and walking turns 0x7 into 0x5, so an old mark is removed as well as a new one
            // set.
            u32 before, after;
        };
        const Case cases[] = {
            {"walking", ST_WALK, 0, 0x7, 0x5},          {"punching", ST_PUNCH, 0, 0x5, 0x7},
            {"pounding", ST_GROUND_POUND, 0, 0x0, 0x2}, {"diving", ST_DIVE, 0, 0x0, 0x2},
            {"slide kick", ST_SLIDE_KICK, 0, 0x0, 0x2}, {"crouch kick", ST_CROUCH_KICK, 0, 0x0, 0x2},
            {"giant walking", ST_WALK, 1, 0x0, 0x2},    {"jumping", ST_JUMP, 0, 0x2, 0x0},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            dCcAc_c cylinder;
            cylinder.kind = k.before;
            p->mCurrentState = player_state_object_by_index(k.state);
            p->mGiantForm = k.giant;
            // Emptied so that no case starts from the closest player kept by the case before.
            closest_player_cache() = {};
            EXPECT_EQ(MarkHitIfPlayerAttacking(e, &cylinder), p);
            EXPECT_EQ(cylinder.kind, k.after) << k.before;
        }
        p->mCurrentState = nullptr;
        p->mGiantForm = 0;
        enemy_world::player_seat(0) = nullptr;
        game_player_count_set(0);
        closest_player_cache() = {};
        dCcAc_c cylinder;
        // Starts with the mark set, so the zero below shows it being cleared rather than never
        // set.
        cylinder.kind = 2;
        EXPECT_EQ(MarkHitIfPlayerAttacking(e, &cylinder), nullptr);
        EXPECT_EQ(cylinder.kind, 0u) << "no player, no mark";
    });
}

TEST_F(Routines, TheFarPlayerTest) {
    enemy_world::on_low_stack([&] {
        dCapEnemy_c* e = spawn_cap_enemy({0, 0, 0});
        ASSERT_NE(e, nullptr);
        struct Case {
            fx32 player_x;
            bool beyond;
            u8 freeze;
            bool farther;
        };
        // The limit is 1500 and counts as farther: 1500 passes, 1499 does not. At 3000 the
        // distance alone would pass, but the answer is false without kActorBeyondFar, and false
        // again when the freeze byte is 1.
        const Case cases[] = {
            {1500 * kWhole, true, 0, true},  {1499 * kWhole, true, 0, false}, {3000 * kWhole, false, 0, false},
            {3000 * kWhole, true, 1, false},
        };
        for (const Case& k : cases) {
            enemy_world::player_seat(0) = far_player(k.player_x);
            game_player_count_set(1);
            closest_player_cache() = {};
            e->actorFlags = k.beyond ? kActorBeyondFar : 0;
            actor_freeze_bytes()[1] = k.freeze;
            EXPECT_EQ(Actor_IsClosestPlayerFarther(e, 1500 * kWhole), k.farther) << k.player_x / kWhole;
        }
        // Put back so the frozen last case does not carry over into later tests.
        actor_freeze_bytes()[1] = 0;
        enemy_world::player_seat(0) = nullptr;
        game_player_count_set(0);
        closest_player_cache() = {};
    });
}

TEST_F(Routines, TheCourseOfTheLevelOpensItsCannon) {
    struct Case {
        s8 level;
        u32 word;
    };
    // The expected word is 1 shifted by the course number. Level 2 is course 31, the top bit of
    // the word; level 3 is course 40, beyond its 32 bits, and must leave it zero. Levels 0 and 9
    // have no course.
    const Case cases[] = {{1, 1u << 3}, {2, 1u << 31}, {3, 0}, {0, 0}, {9, 0}};
    const s8 level_before = game_level_words().current_level;
    for (const Case& k : cases) {
        // Cleared per case so the comparison sees this level's bit alone.
        enemy_world::cannon_word() = 0;
        game_level_words().current_level = k.level;
        MarkCourseVisited();
        EXPECT_EQ(enemy_world::cannon_word(), k.word) << int(k.level);
    }
    game_level_words().current_level = level_before;
}

TEST_F(Routines, TheCylinderAndLineHelpers) {
    enemy_world::on_low_stack([&] {
        dCcAc_c cylinder;
        cylinder.kind = 0xFF;
        dCc_c_ClearFlag20(&cylinder);
        // 0xFF without bit 0x20 is 0xDF, so every other bit is kept.
        EXPECT_EQ(cylinder.kind, 0xDFu);
        dBgCh_Actr checker;
        // Compares addresses: the result must point into the checker itself, not at a copy.
        EXPECT_EQ(dBgCh_Actr_LineContact(&checker), &checker.line.info);
    });
}

TEST_F(Routines, RewardThenReleaseLeavesTheLevelPartForGood) {
    enemy_world::on_low_stack([&] {
        std::memset(defeated_object_table(), 0, 16 * 4);
        static Vec3 at{0, 0, 0};
        // Spawned directly because spawn_cap_enemy passes 0xFFFF as the last argument. Here it is
        // 5, the number whose bit, 1 shifted by 5 in word 0 of the defeated table, must be set
        // after the release.
        auto* e = static_cast<dCapEnemy_c*>(
            static_cast<dActor_c*>(Actor::Spawn(enemy_world::kCapEnemyId, 0, &at, nullptr, 0, 5)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(SharedBody_RewardThenRelease(e, nullptr), 0);
        EXPECT_TRUE(e->shouldBeKilled);
        EXPECT_TRUE(defeated_object_table()[0] & (1u << 5));
    });
}

}  // namespace
