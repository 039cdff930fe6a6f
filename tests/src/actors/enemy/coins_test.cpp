// The coins, created through the registry's rows and stepped by the frame:
// the kinds' start values, the blinking, the lifetime, the collection by
// colour, the red counters and the eighth red coin's star at a plain marker,
// a red coin inside a brick, and the blue coin shown by its event bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/blue_coin_switch.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/framework/brick_block.h"
#include "src/framework/process_list.h"
#include "src/game_services.h"
#include "src/hud/hud_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/player_states.h"

namespace {

using enemy_world::kWhole;
using enemy_world::made_count;

// The coins' model file records by colour, near and far, and the switch's
// model and mesh, bound under their keys as the game's data binds them.
SharedFilePtr g_near_models[3], g_far_models[3];
SharedFilePtr g_switch_handles[2];
BgActorFiles g_switch_files;
// The brick blocks' three rows, the world's model and mesh.
SharedFilePtr g_brick_handles[2];
BgActorFiles g_brick_rows[3];
// The nine state rows as the cartridge's static initialiser leaves them: each
// row's own routine (bound for the whole program, so that the first seating
// checks them; a fresh process checks them again).
StateMemberFn g_coin_rows[kCoinStateRows];
struct CoinRowsData {
    TestGameData data;
    CoinRowsData() {
        for (u32 i = 0; i < kCoinStateRows; ++i) g_coin_rows[i] = {coin_state_row_address(i), 0};
        data.bind("coin.state_rows", g_coin_rows);
    }
} g_coin_rows_data;
// A star marker's mode and flag bytes, through the marker's own record.
StarMarkerBytes marker_bytes(dActor_c* marker) {
    StarMarkerBytes b{};
    EXPECT_TRUE(star_marker_bytes(marker, &b));
    return b;
}

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

void list_player() { enemy_world::list_player(the_player(), 0x7300); }

struct Coins : enemy_world::World {
    void SetUp() override {
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        enemy_world::real_coins() = true;
        const u16 model = enemy_world::cart_file_id("obj/other.bmd");
        for (SharedFilePtr& h : g_near_models) h = {model, 0, 0, nullptr};
        for (SharedFilePtr& h : g_far_models) h = {model, 0, 0, nullptr};
        g_switch_handles[0] = {model, 0, 0, nullptr};
        g_switch_handles[1] = {enemy_world::cart_file_id("obj/block.kcl"), 0, 0, nullptr};
        g_switch_files = {&g_switch_handles[0], &g_switch_handles[1], nullptr};
        bind_models();
        files.bind("blue_coin_switch.files", &g_switch_files, sizeof g_switch_files);
        g_brick_handles[0] = {model, 0, 0, nullptr};
        g_brick_handles[1] = {enemy_world::cart_file_id("obj/block.kcl"), 0, 0, nullptr};
        for (BgActorFiles& r : g_brick_rows) r = {&g_brick_handles[0], &g_brick_handles[1], nullptr};
        files.bind("brick_block.files", g_brick_rows);
        for (int i = 0; i < 4; ++i) *game_player_health(i) = 0;
        for (int i = 0; i < 4; ++i) {
            *player_coin_count(i) = 0;
            *player_red_coins(i) = 0;
        }
        list_player();
        enemy_world::player_seat(0) = the_player();
        the_player()->position = {0, 0, 5000 * kWhole};
    }
    void TearDown() override {
        // Every actor of the test goes, so that the bricks give back the
        // block files they took.
        enemy_world::on_low_stack([] {
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            frames(1);
        });
        collider_list_head() = nullptr;
        for (SharedFilePtr& h : g_near_models)
            actor_world::release_all(&h);
        for (SharedFilePtr& h : g_far_models)
            actor_world::release_all(&h);
        for (SharedFilePtr& h : g_switch_handles)
            actor_world::release_all(&h);
        for (SharedFilePtr& h : g_brick_handles)
            actor_world::release_all(&h);
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        for (int n = 0; n < 32; ++n) ClearEventBit(n);
        for (int i = 0; i < 4; ++i) *player_red_coins(i) = 0;
        files.clear();
        World::TearDown();
    }
    void bind_models() {
        files.bind("coin.near_model_files", g_near_models).bind("coin.far_model_files", g_far_models);
    }
    TestGameData files;
    static dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}) {
        static Vec3 position;
        position = at;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, nullptr, 0, 0xFFFF));
        if (!a) return nullptr;
        const u32 serial = a->serialId;
        frames(1);
        return dActor_c::FindWithUniqueId(serial);
    }
    static Coin* coin(u16 id, u32 param, Vec3 at = {0, 0, 0}) { return static_cast<Coin*>(spawn(id, param, at)); }
    static bool alive(u32 serial) { return dActor_c::FindWithUniqueId(serial) != nullptr; }
    // The player's touch as the frame's hit pass leaves it on the coin.
    static void touch(Coin* c) {
        c->cylinder.hitFlags = 0x400000;
        c->cylinder.hitOwnerId = the_player()->serialId;
    }
    // One frame; whether the coin's cylinder was registered in it (the list
    // is then consumed).
    static bool registered_in_a_frame(const Coin* c) {
        ProcessManager::StepFrame();
        bool found = false;
        int n = 0;
        for (dCc_c* x = collider_list_head().get(); x && n < 4096; x = x->next.get(), ++n) found |= x == &c->cylinder;
        collider_list_head() = nullptr;
        return found;
    }
    // Frames as the level runs them: the actors' step, then the list of the
    // cylinders they registered is consumed, as the hit pass does (the hit
    // pass itself needs the stage, which this world has not: a touch is put
    // on the coin by hand).
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ProcessManager::StepFrame();
            collider_list_head() = nullptr;
        }
    }
};

TEST_F(Coins, TheKindsStartValues) {
    struct Case {
        u32 param;
        u32 kind;
        u16 lifetime;
        u8 delay;
        fx32 rise;
        u8 shadow;
        bool visible, cylinderOn;
    };
    const Case cases[] = {
        {0, 0, 210, 15, 0x24000, 0, true, true},
        {1, 1, 210, 0, 0, 7, true, true},
        {2, 2, 210, 15, 0x24000, 0, true, true},
        {3, 3, 210, 15, 0x24000, 0, true, true},
        {4, 4, 210, 15, 0x24000, 0, true, true},
        {5, 5, 210, 0, 0, 0, true, true},
        {6, 6, 0xFFFF, 15, 0x24000, 0, true, false},  // outside versus: unlimited
        {7, 7, 210, 0, 0, 7, true, true},
        {8, 8, 45, 15, 0x14000, 2, true, false},
        {12, 1, 210, 0, 0, 7, true, true},            // 9-15 read as 1
        {15, 1, 210, 0, 0, 7, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("param " + std::to_string(k.param));
        enemy_world::on_low_stack([&] {
            // Far above any floor, so that the first frame moves nothing but
            // the count-downs.
            Coin* c = coin(288, k.param, {0, 0, 0});
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->kind, k.kind);
            EXPECT_EQ(c->ShadowMode(), k.shadow);
            EXPECT_EQ(bool(c->coinFlags & kCoinVisible), k.visible);
            EXPECT_EQ(!(c->cylinder.kind & 1), k.cylinderOn);
            EXPECT_EQ(c->colour, 0);
            EXPECT_EQ(c->group, kCoinNoGroup);
            const bool placed = k.kind == 1 || k.kind == 7;
            // The rolling coin waits unmoved for a player to come near.
            const bool counting = !placed && k.kind != 8 && k.kind != 5 && k.lifetime != 0xFFFF;
            // One frame of Behavior has run: the moving kinds counted once.
            EXPECT_EQ(c->lifetime, u16(k.kind == 8 ? k.lifetime + 1 : counting ? k.lifetime - 1 : k.lifetime));
            EXPECT_EQ(c->collectDelay, u8(k.delay && (counting || k.kind == 6) ? k.delay - 1 : k.delay));
            if (k.kind == 7) EXPECT_EQ(c->cylinder.radius, 0x32000);
            else EXPECT_EQ(c->cylinder.radius, 0x64000);
            if (k.rise && k.kind != 4 && k.kind != 8) EXPECT_LT(c->velocity.y, k.rise);  // rising, gravity applied
            c->MarkForDestruction();
            frames(1);
        });
    }
}

// Bits 4-6 give the direction in steps of 22.5 degrees (a kind-5 coin never
// has bit 3: that parameter is kind 13, read as 1).
// A reward's coin (kind 8) hovers 200.0 over the player it was given to,
// wherever the player goes.
TEST_F(Coins, ARewardCoinHoversOverItsPlayer) {
    enemy_world::on_low_stack([&] {
        static const u16 coin_ids[3] = {288, 289, 290};
        TestGameData rewards;
        rewards.bind("enemy.reward_actors", coin_ids);
        Player* p = the_player();
        p->position = {3 * kWhole, 0, 5 * kWhole};
        alignas(16) static u8 giver_block[sizeof(dActor_c)];
        dActor_c::SpawnRewardAbove(reinterpret_cast<dActor_c*>(giver_block), p, 1, 0);
        auto* c = static_cast<Coin*>(dActor_c::FindWithActorId(288, nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, u32(kCoinFollow));
        EXPECT_EQ(c->followTarget.get(), static_cast<dActor_c*>(p));
        p->position = {-7 * kWhole, 2 * kWhole, 0};
        frames(2);
        EXPECT_EQ(c->position.x, -7 * kWhole);
        EXPECT_EQ(c->position.y, 2 * kWhole + 0xC8000);
        c->MarkForDestruction();
        frames(1);
    });
}

// A red coin of the selected star is filed in the tracked-object table (kind
// 4), and the minimap's star markers read that table: the coin's entry marks
// it where it stands, a free entry and one past the table mark nothing.
TEST_F(Coins, ATrackedRedCoinIsAStarMarkerOfTheMinimap) {
    enemy_world::on_low_stack([&] {
        const u32 act = u32(game_current_act()) & 7;
        Coin* c = coin(289, 1 | act << 4, {5 * kWhole, 6 * kWhole, 7 * kWhole});
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->trackSlot, kCoinNoSlot);
        MapObject o{};
        ASSERT_TRUE(map_star_object(c->trackSlot, &o));
        EXPECT_EQ(o.x, c->position.x);
        EXPECT_EQ(o.y, c->position.y);
        EXPECT_EQ(o.z, c->position.z);
        EXPECT_EQ(o.area, c->area);
        EXPECT_EQ(o.kind, 4);
        EXPECT_FALSE(map_star_object(c->trackSlot == 0 ? 1 : 0, &o)) << "a free entry";
        EXPECT_FALSE(map_star_object(12, &o));
        EXPECT_FALSE(map_star_object(-1, &o));
        const u8 slot = c->trackSlot;
        const u32 serial = c->serialId;
        c->MarkForDestruction();
        frames(2);
        ASSERT_FALSE(alive(serial));
        EXPECT_FALSE(map_star_object(slot, &o)) << "its entry is given back";
    });
}

TEST_F(Coins, KindFiveRollsInEightOfItsDirections) {
    struct Case {
        u32 param;
        u16 yaw;
    };
    const Case cases[] = {{0x05, 0x0000}, {0x15, 0x1000}, {0x45, 0x4000}, {0x75, 0x7000}};
    for (const Case& k : cases) {
        SCOPED_TRACE("param " + std::to_string(k.param));
        enemy_world::on_low_stack([&] {
            Coin* c = coin(288, k.param);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->motionAngle[1], k.yaw);
            c->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Coins, WithoutItsModelsNoCoinIsMade) {
    files.clear();  // no model file records
    enemy_world::on_low_stack([&] {
        static Vec3 at{};
        auto* a = static_cast<dActor_c*>(Actor::Spawn(288, 1, &at, nullptr, 0, 0xFFFF));
        ASSERT_NE(a, nullptr);
        const u32 serial = a->serialId;
        frames(2);
        EXPECT_FALSE(alive(serial));
    });
}

// Each colour draws its own near and far records of the tables; a red coin
// also holds the number file from set-up to clean-up.
TEST_F(Coins, EachColourTakesItsOwnModelRecordsAndARedCoinTheNumberFile) {
    const u16 model = enemy_world::cart_file_id("obj/other.bmd");
    SharedFilePtr numbers[2] = {{model, 0, 0, nullptr}, {model, 0, 0, nullptr}};
    files.bind("number.style_files", numbers);
    for (u16 id : {u16(288), u16(289), u16(290)}) {
        SCOPED_TRACE(id);
        const u32 colour = id - 288u;
        enemy_world::on_low_stack([&] {
            Coin* c = coin(id, 1);
            ASSERT_NE(c, nullptr);
            EXPECT_NE(g_near_models[colour].data.get(), nullptr);
            EXPECT_NE(g_far_models[colour].data.get(), nullptr);
            for (u32 later = colour + 1; later < 3; ++later) {
                EXPECT_EQ(g_near_models[later].data.get(), nullptr) << later;
                EXPECT_EQ(g_far_models[later].data.get(), nullptr) << later;
            }
            EXPECT_EQ(numbers[0].ref_count, id == 289 ? 1 : 0);
            EXPECT_EQ(numbers[1].ref_count, 0);
            const u32 serial = c->serialId;
            c->MarkForDestruction();
            frames(2);
            ASSERT_FALSE(alive(serial));
            EXPECT_EQ(numbers[0].ref_count, 0);
        });
    }
    for (SharedFilePtr& h : numbers) actor_world::release_all(&h);
}

TEST_F(Coins, BlinkingFromFortyFourOnlyEvenLifetimesDrawn) {
    enemy_world::on_low_stack([&] {
        Coin* c = coin(288, 1);
        ASSERT_NE(c, nullptr);
        const struct {
            u16 lifetime;
            bool drawn;
        } cases[] = {{210, true}, {45, true}, {44, true}, {43, false}, {42, true}, {41, false}, {2, true}, {1, false}};
        for (const auto& k : cases) {
            c->lifetime = k.lifetime;
            EXPECT_EQ(c->IsDrawn(), k.drawn) << k.lifetime;
        }
        c->lifetime = 210;
        c->actorFlags |= 0x40000;  // held
        EXPECT_FALSE(c->IsDrawn());
    });
}

TEST_F(Coins, ARestingCoinGoesWhenItsLifetimeRunsOut) {
    enemy_world::on_low_stack([&] {
        Coin* c = coin(288, 4);
        ASSERT_NE(c, nullptr);
        const u32 serial = c->serialId;
        frames(100);
        ASSERT_TRUE(alive(serial));
        EXPECT_TRUE(c->IsDrawn());  // lifetime above 44
        frames(100);
        ASSERT_TRUE(alive(serial));
        frames(12);
        EXPECT_FALSE(alive(serial));
    });
}

TEST_F(Coins, CollectionByColour) {
    struct Case {
        u16 id;
        u32 param;
        s32 coins;
        s16 health;
        u8 red;
    };
    const Case cases[] = {
        {288, 1, 1, 256, 0},
        {289, 1 | 2 << 4, 2, 512, 1},
        {289, 1, 2, 512, 0},  // group 0: no red count
        {290, 4, 5, 1280, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.id) + " param " + std::to_string(k.param));
        enemy_world::on_low_stack([&] {
            *player_coin_count(0) = 0;
            *player_red_coins(0) = 0;
            *game_player_health(0) = 0;
            Coin* c = coin(k.id, k.param);
            ASSERT_NE(c, nullptr);
            const u32 serial = c->serialId;
            touch(c);
            frames(2);
            EXPECT_FALSE(alive(serial));
            EXPECT_EQ(*player_coin_count(0), k.coins);
            EXPECT_EQ(*game_player_health(0), k.health);
            EXPECT_EQ(*player_red_coins(0), k.red);
        });
    }
}

TEST_F(Coins, TheEighthRedCoinLetsOutTheStarOnlyAtAPlainMarker) {
    struct Case {
        u8 mode, flags;
        u8 markerStar;
        u8 heldBefore;  // red coins of another player
        int stars;
    };
    const Case cases[] = {
        {0, 0, 3, 7, 1},
        {0, 4, 3, 7, 1},  // the marker's flag does not stop the coin's star
        {1, 0, 3, 7, 0},  // not a plain marker
        {0, 0, 4, 7, 0},  // another star's marker
        {0, 0, 3, 6, 0},  // the seventh
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("mode " + std::to_string(k.mode) + " star " + std::to_string(k.markerStar) + " held " +
                     std::to_string(k.heldBefore));
        enemy_world::on_low_stack([&] {
            enemy_world::made().clear();
            *player_red_coins(1) = k.heldBefore;
            *player_red_coins(0) = 0;
            dActor_c* marker = spawn(180, k.markerStar, {0, 500 * kWhole, 0});
            ASSERT_NE(marker, nullptr);
            const StarMarkerBytes bytes = marker_bytes(marker);
            ASSERT_NE(bytes.mode, nullptr);
            EXPECT_EQ(bytes.starNumber, k.markerStar) << "the marker's star number is its parameter's";
            *bytes.mode = k.mode;
            *bytes.flags = k.flags;
            Coin* c = coin(289, 1 | 3 << 4);
            ASSERT_NE(c, nullptr);
            touch(c);
            frames(2);
            EXPECT_EQ(TotalRedCoins(), k.heldBefore + 1);
            EXPECT_EQ(made_count(178), k.stars);
            if (k.stars) EXPECT_TRUE(*bytes.flags & 4);
            marker->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Coins, TheMarkersOwnStarSpawnOnlyOnceAndAtEight) {
    enemy_world::on_low_stack([&] {
        enemy_world::made().clear();
        dActor_c* marker = spawn(180, 2);
        ASSERT_NE(marker, nullptr);
        const StarMarkerBytes bytes = marker_bytes(marker);
        ASSERT_NE(bytes.mode, nullptr);
        *bytes.mode = kMarkerPlain;
        *bytes.flags = 0;
        *player_red_coins(2) = 7;
        StarMarker_SpawnRedCoinStar(marker);
        EXPECT_EQ(made_count(178), 0);
        *player_red_coins(2) = 8;
        StarMarker_SpawnRedCoinStar(marker);
        EXPECT_EQ(made_count(178), 1);
        StarMarker_SpawnRedCoinStar(marker);  // flag 0x4 now set
        EXPECT_EQ(made_count(178), 1);
    });
}

TEST_F(Coins, RedCountersArePerPlayerZeroToThreeAndClamped) {
    struct Case {
        int player;
        u8 before;
        s32 add;
        u8 after;
    };
    const Case cases[] = {{0, 0, 1, 1}, {3, 98, 5, 99}, {1, 2, -5, 0}, {4, 0, 1, 0}, {-1, 0, 1, 0}, {15, 0, 1, 0}};
    for (const Case& k : cases) {
        for (int i = 0; i < 16; ++i) *player_red_coins(i) = 0;
        if (k.player >= 0) *player_red_coins(k.player) = k.before;
        AddRedCoins(k.player, k.add);
        EXPECT_EQ(k.player >= 0 ? *player_red_coins(k.player) : 0, k.after) << k.player;
    }
    // The sum counts players 0-3 only.
    for (int i = 0; i < 16; ++i) *player_red_coins(i) = 0;
    *player_red_coins(0) = 3;
    *player_red_coins(3) = 4;
    *player_red_coins(4) = 9;
    EXPECT_EQ(TotalRedCoins(), 7);
}

TEST_F(Coins, ARedCoinInABrickCannotBeCollected) {
    enemy_world::on_low_stack([&] {
        auto* brick = static_cast<daObjBlockL_c*>(static_cast<dBgActor_c*>(spawn(15, 0)));
        ASSERT_NE(brick, nullptr);
        Coin* c = coin(289, 1 | 1 << 4, {0, 100 * kWhole, 0});
        ASSERT_NE(c, nullptr);
        frames(1);
        EXPECT_EQ(c->inBrick, 1);
        EXPECT_EQ(brick->contents.get(), static_cast<dActor_c*>(c));
        // Not registered: the hit pass never sees it, so nothing reaches it.
        EXPECT_FALSE(registered_in_a_frame(c));
        // Once the block breaks it lets the coin go, and it is registered again.
        BreakBlock(brick);
        EXPECT_EQ(c->inBrick, 0);
        EXPECT_TRUE(registered_in_a_frame(c));
    });
}

TEST_F(Coins, ARedCoinFartherThanABrickReachStaysFree) {
    enemy_world::on_low_stack([&] {
        ASSERT_NE(spawn(15, 0), nullptr);
        Coin* c = coin(289, 1 | 1 << 4, {0, 151 * kWhole, 0});
        ASSERT_NE(c, nullptr);
        frames(1);
        EXPECT_EQ(c->inBrick, 0);
        EXPECT_EQ(c->brickChecked, 1);
    });
}

TEST_F(Coins, ABlueCoinAppearsWhenItsBitIsSet) {
    enemy_world::on_low_stack([&] {
        Coin* c = coin(290, 1 | 3 << 4);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->colour, 2);
        EXPECT_FALSE(c->coinFlags & kCoinVisible);
        EXPECT_TRUE(c->cylinder.kind & 1);
        SetEventBit(2);  // another coin's bit
        frames(3);
        EXPECT_FALSE(c->coinFlags & kCoinVisible);
        SetEventBit(3);
        frames(1);
        EXPECT_TRUE(c->coinFlags & kCoinVisible);
        EXPECT_FALSE(c->cylinder.kind & 1);
        EXPECT_EQ(c->kind, u32(kCoinRest));
        frames(1);  // a visible blue coin is drawn in every area from its next frame
        EXPECT_EQ(c->area, -1);
        EXPECT_GE(c->lifetime, 247);  // 250 with no switch, counting down at rest
        EXPECT_LE(c->lifetime, 250);
    });
}

// ---- The blue coin switch ----

TEST_F(Coins, TheSwitchsDurationByParameterByte) {
    const struct {
        u8 byte;
        u16 frames;
    } cases[] = {{0, 250}, {255, 250}, {12, 120}, {1, 10}, {254, 2540}};
    for (const auto& k : cases) EXPECT_EQ(daObjBC_Switch_c::DurationOf(k.byte), k.frames) << int(k.byte);
    enemy_world::on_low_stack([&] {
        auto* sw = static_cast<daObjBC_Switch_c*>(static_cast<dBgActor_c*>(spawn(10, 0x0C03)));
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->duration, 120);
        EXPECT_EQ(sw->eventBit, 3);
        EXPECT_EQ(sw->sunkY, -0x64000);
    });
}

TEST_F(Coins, OnlyAGroundPoundAtItsFirstStepPressesTheSwitch) {
    enemy_world::on_low_stack([&] {
        auto* sw = static_cast<daObjBC_Switch_c*>(static_cast<dBgActor_c*>(spawn(10, 0x0C03)));
        ASSERT_NE(sw, nullptr);
        Player* p = the_player();
        PlayerState* pound = player_state_object_by_index(ST_GROUND_POUND);
        ASSERT_NE(pound, nullptr);
        daObjBC_Switch_c::OnRider(&sw->mesh, sw, p);  // standing
        EXPECT_EQ(sw->pressed, 0);
        p->mCurrentState = reinterpret_cast<decltype(p->mCurrentState.get())>(pound);
        p->mStep = 1;  // past the pound's first step
        daObjBC_Switch_c::OnRider(&sw->mesh, sw, p);
        EXPECT_EQ(sw->pressed, 0);
        p->mStep = 0;
        daObjBC_Switch_c::OnRider(&sw->mesh, sw, p);
        EXPECT_EQ(sw->pressed, 1);
    });
}

TEST_F(Coins, ThePressedSwitchSinksSetsItsBitAndItsBlueCoinsAppear) {
    enemy_world::on_low_stack([&] {
        auto* sw = static_cast<daObjBC_Switch_c*>(static_cast<dBgActor_c*>(spawn(10, 0x0C03)));
        ASSERT_NE(sw, nullptr);
        Coin* blue = coin(290, 1 | 3 << 4, {0, 0, 1000 * kWhole});
        ASSERT_NE(blue, nullptr);
        sw->pressed = 1;  // a ground pound's touch (shown above)
        frames(4);
        EXPECT_FALSE(TestGlobalFlagBit(3));
        EXPECT_GT(sw->position.y, sw->sunkY);
        frames(1);  // five steps of 20.0
        EXPECT_EQ(sw->position.y, sw->sunkY);
        EXPECT_TRUE(TestGlobalFlagBit(3));
        EXPECT_EQ(sw->area, -1);
        frames(1);
        EXPECT_TRUE(blue->coinFlags & kCoinVisible);
        // The coin's lifetime is the switch's time left.
        EXPECT_EQ(blue->lifetime, sw->timer);
        EXPECT_GT(sw->timer, 110);
    });
}

// The running switch ticks on a looping sound of its own handle, kept from
// frame to frame; on the frame exactly 45 frames are left the handle is
// dropped, and the last ticks take a new one.
TEST_F(Coins, TheRunningSwitchTicksOnItsOwnHandle) {
    enemy_world::on_low_stack([&] {
        auto* sw = static_cast<daObjBC_Switch_c*>(static_cast<dBgActor_c*>(spawn(10, 0x0C03)));
        ASSERT_NE(sw, nullptr);
        ASSERT_NE(coin(290, 1 | 3 << 4, {0, 0, 1000 * kWhole}), nullptr);
        EXPECT_EQ(sw->tickSound, 0u);
        sw->pressed = 1;
        frames(7);
        ASSERT_GT(sw->timer, 100);
        const u32 handle = sw->tickSound;
        EXPECT_NE(handle, 0u) << "ticking";
        frames(1);
        EXPECT_EQ(sw->tickSound, handle) << "the same loop is kept";
        sw->timer = 46;
        frames(1);
        EXPECT_EQ(sw->tickSound, 0u) << "dropped with exactly 45 left";
        frames(1);
        EXPECT_NE(sw->tickSound, 0u) << "the last ticks";
    });
}

TEST_F(Coins, TheTimeEndsWhenNoBlueCoinIsLeft) {
    enemy_world::on_low_stack([&] {
        auto* sw = static_cast<daObjBC_Switch_c*>(static_cast<dBgActor_c*>(spawn(10, 0x0C03)));
        ASSERT_NE(sw, nullptr);
        Coin* blue = coin(290, 1 | 3 << 4, {0, 0, 1000 * kWhole});
        ASSERT_NE(blue, nullptr);
        sw->pressed = 1;
        frames(7);
        ASSERT_GT(sw->timer, 100);
        touch(blue);  // the last blue coin is collected
        frames(2);
        EXPECT_EQ(dActor_c::FindWithActorId(kProfileBlueCoinActor, nullptr), nullptr);
        frames(1);
        EXPECT_EQ(sw->timer, 1);  // the end step, repeated until the music is back
    });
}

TEST_F(Coins, BounceFactorsByCount) {
    const struct {
        u32 n;
        s32 f;
    } cases[] = {{0, 4096}, {1, 2730}, {2, 1365}, {3, 0x555}, {7, 0x555}};
    for (const auto& k : cases) EXPECT_EQ(Coin::BounceFactor(k.n), k.f) << k.n;
}

// In a fresh process (nothing checked yet), a row that holds anything but its
// cartridge routine stops the program with its line.
void check_with_wrong_row() {
    image_coin_state_rows()[3].function = 0x020B1BFD;
    port_coin_state_seat();
}

TEST(CoinRows, AWrongRowStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(check_with_wrong_row(),
                 "FATAL: coin state 3: the sinit left 020b1bfd, the ROM's own table says 020b1bfc -- WRONG BYTES");
}

}  // namespace
