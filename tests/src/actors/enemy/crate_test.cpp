// The crate, created through the registry's own row and stepped by the frame on
// the synthetic floor with its wall: a thrown crate breaks against the wall
// above 20.0 and bounces off below it, three coins come out once in a crate's
// life whichever way it breaks, and a broken crate never comes back with a
// player within 2000.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hal/cartridge/load_file.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/course_files.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/crate.h"
#include "src/collision/bgw.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "tests/src/actors/enemy/course_scene.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using enemy_world::kWhole;
using enemy_world::made_count;

constexpr u16 kCoin = 288;
// Area -1 keeps an actor in view; an area past the world's area table is not
// shown, which leaves the actor culled.
constexpr s8 kInView = -1, kCulledArea = 100;
constexpr u32 kOffersItself = 0x80;

// The crate's tables (synthetic), bound under their keys while a test runs: a
// throw speed and rise for each of the five throw powers, the four hold
// offsets (one per holder character) and a one-entry collision-attribute
// table.
fx32 g_throw_speeds[5];
fx32 g_throw_rises[5] = {10 * kWhole, 10 * kWhole, 10 * kWhole, 10 * kWhole, 10 * kWhole};
const Vec3 g_hold_offsets[4] = {{kWhole, 0, 0}, {0, 2 * kWhole, 0}, {0, 0, 3 * kWhole}, {4 * kWhole, 0, 0}};
ClpsTable g_clps = {{'C', 'L', 'P', 'S'}, 8, 1, {{kClpsDefaultLow, kClpsDefaultHigh}}};
void set_throw_speed(fx32 speed) {
    for (fx32& s : g_throw_speeds) s = speed;
}
// The crate's two files, which it names by number: the handles given the
// cartridge's model and mesh.
SharedFilePtr* crate_handle(int i) { return course_file_handle(i == 0 ? kCrateModelFile : kCrateCollisionFile); }

alignas(16) u8 g_crate_player[sizeof(Player)];
Player* player() { return reinterpret_cast<Player*>(g_crate_player); }

struct Crates : enemy_world::World {
    TestGameData data;
    void SetUp() override {
        course_scene::clear_colliders();
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        pending_level().currentLevel = 1;
        water_height() = -0x7FFFFFFF;
        auto* level = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(level, course_scene::floor_and_wall(), nullptr);
        ASSERT_EQ(dBgW::Register(level, nullptr), 1u);
        *crate_handle(0) = {enemy_world::cart_file_id("obj/other.bmd"), 0, 0, nullptr};
        *crate_handle(1) = {enemy_world::cart_file_id("obj/block.kcl"), 0, 0, nullptr};
        data.bind("crate.throw_speeds", g_throw_speeds)
            .bind("crate.throw_rises", g_throw_rises)
            .bind("crate.hold_offsets", g_hold_offsets, sizeof g_hold_offsets)
            .bind("crate.collision_attributes", &g_clps, sizeof g_clps);
        // The cartridge's CRATE record: actor flag 0x80, the crate offers
        // itself to a player's hands (the flags each crate starts with).
        SpawnInfo* record = profile_table().get()[kProfileCrate].get();
        ASSERT_NE(record, nullptr);
        record->actorFlags = kOffersItself;
        enemy_world::list_player(player(), 0x7300);
        // A swimming player in its giant form takes what it touches and keeps
        // its state (the real pick-up, with no state change on this record).
        player()->mCurrentState = player_state_object_by_index(ST_SWIM);
        player()->mGiantForm = 1;
        enemy_world::player_seat(0) = player();
        game_player_count_set(1);
        player()->position = {0, 0, 500 * kWhole};
        player()->rotation[1] = 0x4000;  // facing +x, toward the wall
        set_throw_speed(25 * kWhole);
    }
    void TearDown() override {
        if (SpawnInfo* record = profile_table().get()[kProfileCrate].get()) record->actorFlags = 0;
        player()->mHeldObj = nullptr;
        for (int i = 0; i < 2; ++i) actor_world::release_all(crate_handle(i));
        data.clear();
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        pending_level().currentLevel = 0;
        course_scene::leave_lists();
        World::TearDown();
    }
    // A crate at a point, in an area.
    static Crate* spawn(Vec3 at, s8 area) {
        static Vec3 position;
        position = at;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(kProfileCrate, 0, &position, nullptr, area, 0xFFFF));
        if (!a) return nullptr;
        const u32 serial = a->serialId;
        course_scene::step_frame();
        return static_cast<Crate*>(dActor_c::FindWithUniqueId(serial));
    }
    // The player picks the crate up (its grab touch) and throws it (the
    // player's carrying code raises the thrown flag).
    static void pick_up_and_throw(Crate* c) {
        c->body.hitFlags = 0x1000;
        c->body.hitOwnerId = player()->serialId;
        course_scene::step_frame();
        ASSERT_EQ(c->stateIndex, kCrateHeld);
        ASSERT_EQ(player()->mHeldObj.get(), c) << "the player's own pick-up took it";
        c->actorFlags |= 0x100 | 0x400;
        player()->mHeldObj = nullptr;
        course_scene::step_frame();
        ASSERT_EQ(c->stateIndex, kCrateThrown);
        c->actorFlags &= ~(0x100u | 0x400u);
    }
};

// The grab touch hands the crate to the player's own pick-up: a crate that
// offers itself (its record's flag 0x80) is taken and held; one that does not
// stays at rest and the player's hands stay empty; full hands take nothing.
TEST_F(Crates, TheGrabTouchIsThePlayersPickUpOfACrateThatOffersItself) {
    struct Case {
        const char* name;
        bool offers;
        bool hands_full;
        bool taken;
    };
    for (const Case c : {Case{"offered", true, false, true}, Case{"not offered", false, false, false},
                         Case{"hands full", true, true, false}}) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            Crate* crate = spawn({200 * kWhole, 0, 0}, kInView);
            ASSERT_NE(crate, nullptr);
            EXPECT_EQ(crate->actorFlags & kOffersItself, kOffersItself) << "the record's flags";
            if (!c.offers) crate->actorFlags &= ~kOffersItself;
            static u8 other[sizeof(dActor_c)];
            player()->mHeldObj = c.hands_full ? reinterpret_cast<dActor_c*>(other) : nullptr;
            crate->body.hitFlags = 0x1000;
            crate->body.hitOwnerId = player()->serialId;
            course_scene::step_frame();
            EXPECT_EQ(crate->stateIndex, c.taken ? kCrateHeld : kCrateRest);
            EXPECT_EQ(player()->mHeldObj.get() == crate, c.taken);
            EXPECT_EQ((crate->actorFlags & 0x100) != 0, c.taken) << "the held flag";
            player()->mHeldObj = nullptr;
            crate->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

// The throw tables' entry is the holder's throw power: its character, or the
// last entry in its giant form.
TEST_F(Crates, AThrownCratesSpeedIsTheHoldersThrowPowersEntry) {
    struct Case {
        const char* what;
        u32 character;
        u8 giant;
        int entry;
    };
    const Case cases[] = {{"Pello", 0, 0, 0}, {"Garro", 1, 0, 1}, {"Brusk", 2, 0, 2},
                          {"Dinnet", 3, 0, 3}, {"a giant Garro", 1, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enemy_world::on_low_stack([&] {
            for (int i = 0; i < 5; ++i) g_throw_speeds[i] = (10 + 10 * i) * kWhole;
            Crate* crate = spawn({200 * kWhole, 0, 0}, kInView);
            ASSERT_NE(crate, nullptr);
            crate->body.hitFlags = 0x1000;
            crate->body.hitOwnerId = player()->serialId;
            course_scene::step_frame();
            ASSERT_EQ(crate->stateIndex, kCrateHeld);
            player()->param = c.character;
            player()->mGiantForm = c.giant;
            crate->actorFlags |= 0x100 | 0x400;
            player()->mHeldObj = nullptr;
            course_scene::step_frame();
            ASSERT_EQ(crate->stateIndex, kCrateThrown);
            const fx32 want = g_throw_speeds[c.entry];
            EXPECT_LE(crate->horzSpeed, want);
            EXPECT_GT(crate->horzSpeed, want - 2 * kWhole) << "thrown at entry " << c.entry;
            crate->actorFlags &= ~(0x100u | 0x400u);
            player()->param = 0;
            player()->mGiantForm = 1;
            crate->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

TEST_F(Crates, AThrownCrateBreaksAgainstAWallAbove20AndBouncesOffBelow) {
    struct Case {
        fx32 speed;
        bool breaks;
    };
    for (const Case c : {Case{25 * kWhole, true}, Case{15 * kWhole, false}}) {
        SCOPED_TRACE(c.speed);
        enemy_world::on_low_stack([&] {
            set_throw_speed(c.speed);
            Crate* crate = spawn({850 * kWhole, 100 * kWhole, 0}, kInView);
            ASSERT_NE(crate, nullptr);
            const int coins = made_count(kCoin);
            pick_up_and_throw(crate);
            bool walled = false;
            for (int i = 0; i < 30 && !walled; ++i) {
                const u16 heading = crate->motionAngle[1];
                course_scene::step_frame();
                if (crate->stateIndex == kCrateGone) {
                    walled = true;
                    EXPECT_TRUE(c.breaks);
                    EXPECT_LT(crate->checker.sphere.wall.normal.x, 0);  // the wall facing -x was met
                } else if (crate->motionAngle[1] != heading && crate->stateIndex == kCrateThrown) {
                    walled = true;
                    EXPECT_FALSE(c.breaks);
                    EXPECT_EQ(crate->motionAngle[1], 0xC000);  // turned back from the wall
                }
            }
            EXPECT_TRUE(walled);
            EXPECT_EQ(made_count(kCoin) - coins, c.breaks ? kCrateCoins : 0);
            crate->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

TEST_F(Crates, ThreeCoinsOnceWhicheverWayItBreaks) {
    enum How { kPound, kAttack, kFire, kBreakHit };
    for (const How how : {kPound, kAttack, kFire, kBreakHit}) {
        SCOPED_TRACE(int(how));
        enemy_world::on_low_stack([&] {
            Crate* crate = spawn({0, 0, 0}, kInView);
            ASSERT_NE(crate, nullptr);
            const int coins = made_count(kCoin);
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                player()->position = {300 * kWhole, 0, 0};
                ASSERT_EQ(crate->stateIndex, kCrateRest);
                switch (how) {
                    case kPound: slot_call<slot::OnGroundPounded>(static_cast<dActor_c*>(crate), player()); break;
                    case kAttack:
                    case kBreakHit:
                        crate->body.hitFlags = how == kAttack ? 0x100 : 0x4000;
                        crate->body.hitOwnerId = player()->serialId;
                        course_scene::step_frame();
                        break;
                    case kFire:
                        crate->body.hitFlags = 0x40000;
                        crate->body.hitOwnerId = 0;
                        course_scene::step_frame();
                        EXPECT_EQ(crate->burnTimer, 60);
                        for (int i = 0; i < 59; ++i) course_scene::step_frame();
                        EXPECT_EQ(crate->stateIndex, kCrateRest);
                        course_scene::step_frame();
                        break;
                }
                EXPECT_EQ(crate->stateIndex, kCrateGone);
                EXPECT_EQ(made_count(kCoin) - coins, kCrateCoins);
                // The level shows another area and the player is far: it comes back.
                crate->area = kCulledArea;
                player()->position = {0, 0, 3000 * kWhole};
                course_scene::step_frame();
                course_scene::step_frame();
                crate->area = kInView;
            }
            crate->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

TEST_F(Crates, TheHoldOffsetComesFromTheFourEntriesAndNoOtherByte) {
    struct Case {
        u32 character;
        Vec3 offset;
    };
    for (const Case c : {Case{1, g_hold_offsets[1]}, Case{3, g_hold_offsets[3]}, Case{4, {0, 0, 0}},
                         Case{9, {0, 0, 0}}, Case{255, {0, 0, 0}}}) {
        SCOPED_TRACE(c.character);
        enemy_world::on_low_stack([&] {
            Crate* crate = spawn({0, 100 * kWhole, 0}, kInView);
            ASSERT_NE(crate, nullptr);
            player()->param = c.character;
            crate->body.hitFlags = 0x1000;
            crate->body.hitOwnerId = player()->serialId;
            course_scene::step_frame();
            ASSERT_EQ(crate->stateIndex, kCrateHeld);
            crate->actorFlags |= 0x100 | 0x4000;  // held in the player's hands
            for (int i = 0; i < 8; ++i) course_scene::step_frame();
            EXPECT_EQ(crate->holdOffset.x, c.offset.x);
            EXPECT_EQ(crate->holdOffset.y, c.offset.y);
            EXPECT_EQ(crate->holdOffset.z, c.offset.z);
            player()->mHeldObj = nullptr;  // the player lets go
            crate->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

TEST_F(Crates, ACrateSunkIntoGroundOfKind9DisappearsAndComesBackAtHome) {
    enemy_world::on_low_stack([&] {
        collision_world_reset_for_tests();
        auto* soft = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(soft, course_scene::soft_floor(), course_scene::floor_kind_table(9));
        ASSERT_EQ(dBgW::Register(soft, nullptr), 1u);
        player()->position = {0, 0, 3000 * kWhole};
        Crate* crate = spawn({100 * kWhole, 0, 0}, kInView);
        ASSERT_NE(crate, nullptr);
        int frames = 0;
        fx32 deepest = 0;
        while (crate->stateIndex != kCrateGone && frames < 120) {
            course_scene::step_frame();
            ++frames;
            deepest = std::max(deepest, crate->sinkDepth);
        }
        EXPECT_EQ(crate->stateIndex, kCrateGone);
        EXPECT_EQ(deepest, 100 * kWhole);  // sunk its whole 100.0 first, 2.0 a frame
        EXPECT_GE(frames, 50);
        // Out of view with no player near, it comes back at home.
        crate->area = kCulledArea;
        course_scene::step_frame();
        course_scene::step_frame();
        EXPECT_EQ(crate->stateIndex, kCrateRest);
        EXPECT_EQ(crate->position.x, crate->home.x);
        EXPECT_EQ(crate->sinkDepth, 0);
    });
}

TEST_F(Crates, ABrokenCrateNeverReappearsWithAPlayerWithin2000) {
    enemy_world::on_low_stack([&] {
        Crate* crate = spawn({0, 0, 0}, kCulledArea);
        ASSERT_NE(crate, nullptr);
        crate->Break();
        ASSERT_EQ(crate->stateIndex, kCrateGone);
        for (const fx32 d : {100 * kWhole, 1999 * kWhole, 2000 * kWhole}) {
            player()->position = {0, 0, d};
            for (int i = 0; i < 120; ++i) {
                course_scene::step_frame();
                ASSERT_EQ(crate->stateIndex, kCrateGone) << d / kWhole << " frame " << i;
            }
        }
        player()->position = {0, 0, 2001 * kWhole};
        course_scene::step_frame();
        EXPECT_EQ(crate->stateIndex, kCrateRest);
        EXPECT_EQ(crate->position.x, crate->home.x);
        EXPECT_EQ(crate->position.z, crate->home.z);
    });
}

}  // namespace
