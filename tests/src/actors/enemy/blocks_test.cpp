// The item blocks, the invisible secrets, the healing heart and the flames,
// created through the registry's own rows and stepped by the frame: what a
// block lets out by content and hitter byte, the water that refuses a hit,
// the reappearing, the secrets' order and their star, the heart's credit by
// speed and the swallowed flame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/exclamation_switch.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/common/flame.h"
#include "src/actors/common/healing_heart.h"
#include "src/actors/common/invisible_secret.h"
#include "src/actors/common/item_tags.h"
#include "src/actors/common/spawn_services.h"
#include "src/framework/brick_block.h"
#include "src/actors/common/question_block.h"
#include "qvo/backup/backup_services.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/framework/heap.h"
#include "src/particle/particle_manager.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/particle_level_manager.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/particle_archive.h"

namespace {

using enemy_world::kWhole;
using enemy_world::made;
using enemy_world::made_count;

// The question block's files: its own records (the module's) and the
// content classes' (the game data's, bound here) each the synthetic model,
// the collision file a small mesh; each handle counted on its own.
SharedFilePtr g_bomb, g_feather, g_mushrooms[3], g_shells[2], g_flowers[2];

// The distinct records the blocks take.
std::vector<SharedFilePtr*> block_records() {
    // Null handles are skipped and a record found in several fields is listed once; otherwise
    // held_references would count its references twice.
    const QuestionBlockFiles f = question_block_files();
    std::vector<SharedFilePtr*> all;
    auto add = [&](SharedFilePtr* p) {
        if (p && std::find(all.begin(), all.end(), p) == all.end()) all.push_back(p);
    };
    for (auto& m : f.blockModel) add(m.get());
    for (auto& c : f.caps) add(c.get());
    for (SharedFilePtr* p : {f.inactiveModel.get(), f.inactiveAnim.get(), f.collision.get(), f.walkingBomb.get(),
                             f.oneUp.get(), f.shell.get(), f.giantMushroom.get(), f.wingFeather.get(),
                             f.flowerA.get(), f.flowerB.get()})
        add(p);
    return all;
}

// The block's own records are the world's files.
void reset_files() {
    // Each record is written whole, with a reference count of 0 and no data, so whatever an
    // earlier test left in it is gone.
    const u16 model = enemy_world::cart_file_id("obj/other.bmd");
    const QuestionBlockFiles f = question_block_files();
    for (auto& m : f.blockModel) *m = {model, 0, 0, nullptr};
    *f.inactiveModel = {model, 0, 0, nullptr};
    *f.inactiveAnim = {model, 0, 0, nullptr};
    *f.collision = {enemy_world::cart_file_id("obj/block.kcl"), 0, 0, nullptr};
    // The content classes' records are this file's own globals. They reach the game code only
    // through the keys bound in Blocks::SetUp.
    for (SharedFilePtr* h : {&g_bomb, &g_feather, &g_mushrooms[0], &g_mushrooms[1], &g_mushrooms[2], &g_shells[0],
                             &g_shells[1], &g_flowers[0], &g_flowers[1]})
        *h = {model, 0, 0, nullptr};
    for (int i = 0; i < 2; ++i) *shared_block_model_handle(i) = {model, 0, 0, nullptr};
}

int held_references() {
    // Sums over distinct records, so 0 means that no listed file is held by anyone.
    int n = 0;
    for (const SharedFilePtr* h : block_records()) n += h->ref_count;
    return n;
}

SaveFileRecord* save_record() { return reinterpret_cast<SaveFileRecord*>(data_0209caa0()); }

// Zero-initialised static storage viewed as a Player; no constructor runs on it.
alignas(16) u8 g_player_block[sizeof(Player)];

// The player, on the actor list (so that a touch's owner id finds it) and the
// closest player of every actor.
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

// The tests copy this serial into hitOwnerId, which is how a cylinder hit is traced back to the
// player.
void list_player() { enemy_world::list_player(the_player(), 0x7100); }

// Fixture for blocks, hearts and flames, and the base of the secret, switch and tag fixtures. The
// base World is set up first and torn down last; between the two, the files are reset before their
// records are bound. The helpers work on single frames, so a test decides exactly how many frames
// pass.
struct Blocks : enemy_world::World {
    void SetUp() override {
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        reset_files();
        // The keys stand for the game data's file records. The bindings live in the `data` member
        // until TearDown clears it, and derived fixtures add their own to the same member.
        data.bind("walking_bomb.model_file", &g_bomb, sizeof g_bomb)
            .bind("wing_feather.model_file", &g_feather, sizeof g_feather)
            .bind("one_up_mushroom.model_files", g_mushrooms)
            .bind("tarrak_shell.model_files", g_shells)
            .bind("power_flower.model_files", g_flowers);
        for (int n = 0; n < 4; ++n) *game_player_health(n) = 0;
        // Bit 31 alone is set, so bit 24, which the walking bomb test turns on, starts clear.
        save_record()->fileFlags = 0x80000000u;
        save_record()->character = 0;
        // An ordinary level for these tests: levels 31 and 33 change what a block does, and the
        // tests that need them set them.
        pending_level().currentLevel = 1;
        // About -524288 whole units, far below the heights used here, so no actor starts under the
        // water surface.
        water_height() = -0x7FFFFFFF;
        list_player();
        enemy_world::player_seat(0) = the_player();
        // Far outside the reach of what is spawned near the origin; tests that depend on distance
        // move the player closer.
        the_player()->position = {0, 0, 5000 * kWhole};
    }
    void TearDown() override {
        // References still held after a failed test are dropped here, before the bindings and the
        // world go.
        for (SharedFilePtr* h : block_records()) actor_world::release_all(h);
        for (int i = 0; i < 2; ++i) actor_world::release_all(shared_block_model_handle(i));
        data.clear();
        // Nothing of this test's meshes, level or event bits is left for the
        // next one.
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        save_record()->fileFlags = 0;
        pending_level().currentLevel = 0;
        for (int n = 0; n < 32; ++n) ClearEventBit(n);
        World::TearDown();
    }
    TestGameData data;
    // An actor of the registry at a point, its InitResources run by the
    // frame's create pass; null when it was not created.
    static dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}) {
        // Passed by address, so it is static; the next spawn overwrites it.
        static Vec3 position;
        position = at;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, nullptr, 0, 0xFFFF));
        if (!a) return nullptr;
        // The serial is read before the step because the frame may destroy the actor, and the
        // lookup then gives null instead of a stale pointer.
        const u32 serial = a->serialId;
        // One frame only. An actor that refuses to be built can still be found after it, so the
        // tests for refusal step once more before they expect it to be gone.
        ProcessManager::StepFrame();
        return dActor_c::FindWithUniqueId(serial);
    }
    static QuestionBlock* block(u16 id, u32 param) { return static_cast<QuestionBlock*>(spawn(id, param)); }
    // A strike from below by an actor whose parameter's low byte is the
    // hitter byte, then the frames of the bump.
    static void strike(QuestionBlock* b, u8 hitter) {
        // The strike is delivered by calling the virtual slot directly, with no collision
        // involved; the block reads the hitter byte from the player's parameter.
        the_player()->param = hitter;
        slot_call<slot::OnHitFromUnderneath>(static_cast<dActor_c*>(b), the_player());
        // The bump ends on its seventh frame, so eight frames see it through with one to spare.
        for (int i = 0; i < 8; ++i) ProcessManager::StepFrame();
    }
    // What came out of the blocks since the mark: {id, count} of the first
    // id made after it, and how many were made.
    static std::pair<u16, int> let_out(std::size_t mark) {
        // Walks the log of made actors from the mark. Only the first id is kept, but entries of
        // other ids count too: a marker 180 followed by a star 179 would give {180, 2}.
        u16 id = 0;
        int n = 0;
        for (std::size_t i = mark; i < made().size(); ++i) {
            if (!id) id = made()[i].id;
            ++n;
        }
        return {id, n};
    }
};

// Each row builds a block, strikes it once and compares the first id let out, the number of actors
// made and the message on stderr.
TEST_F(Blocks, WhatABlockLetsOutByContentAndHitterByte) {
    struct Case {
        u16 id;
        u32 param;
        u8 hitter;
        u16 out;  // 0: nothing
        int count;
    };
    // The parameter's low byte is the content and the next byte the coin count: 0x0300 is content
    // 0 with three coins, while 0xFF00 has count 255 and still gives one. For contents 5 and 7 the
    // hitter byte changes what comes out.
    const Case cases[] = {
        {20, 0xFF00, 0, 288, 1},     // coin count 255: one coin
        {20, 0x0300, 0, 288, 3},     {20, 0x0001, 0, 178, 1},  {20, 2, 0, 276, 1},  {20, 3, 0, 285, 1},
        {20, 4, 0, 277, 1},          {20, 5, 0, 345, 1},        // byte 0: a feather
        {20, 5, 1, 306, 1},          {20, 5, 4, 306, 1},        // byte 4 or more counts as index 3
        {20, 5, 0xFF, 306, 1},       {20, 6, 0, 306, 1},        {20, 7, 0, 206, 1},  {20, 7, 2, 306, 1},
        {21, 5, 3, 345, 1},          // the exclamation block always takes index 0
        {22, 3, 0, 345, 1},          // the versus block: the versus table
        {20, 8, 0, 0, 0},            {20, 254, 1, 0, 0},       // past the table: nothing
        {23, 0, 0, 269, 1},          {24, 0, 0, 269, 1},        {25, 0, 0, 269, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " param " + std::to_string(c.param) + " hitter " +
                     std::to_string(c.hitter));
        // An ASSERT inside the lambda leaves only the lambda, so the loop goes on with the next
        // case.
        enemy_world::on_low_stack([&] {
            QuestionBlock* b = block(c.id, c.param);
            ASSERT_NE(b, nullptr);
            // Taken just before the strike, so entries logged while the block was being built are
            // not counted.
            const std::size_t mark = made().size();
            testing::internal::CaptureStderr();
            strike(b, c.hitter);
            const std::string err = testing::internal::GetCapturedStderr();
            const auto [id, n] = let_out(mark);
            EXPECT_EQ(id, c.out);
            EXPECT_EQ(n, c.count);
            // Checked both ways: contents 8 and 254 must report that they are past the table,
            // whose last index is 7, and a case that gives something must not.
            EXPECT_EQ(err.find("past the 8 rows") != std::string::npos, c.out == 0);
            if (c.out == 269) {
                static constexpr u32 kKind[3] = {0, 2, 1};
                // The kind goes in the second byte: block 23 gives 18, block 24 gives 18 + 0x200 =
                // 530 and block 25 gives 18 + 0x100 = 274.
                EXPECT_EQ(made().back().actor->param, 18u | kKind[c.id - 23] << 8);
                // 0x11000 is 17.0 units a frame upward.
                EXPECT_EQ(made().back().actor->velocity.y, 0x11000);
            }
            if (c.out == 178) EXPECT_EQ(made().back().actor->param, 0x40u);
            // The block is removed before the next case, so that two blocks never stand at the
            // origin together.
            if (dActor_c* still = dActor_c::FindWithUniqueId(b->serialId)) still->MarkForDestruction();
            ProcessManager::StepFrame();
            // Emptied only after the last use of the logged actors; the next case starts with a
            // mark taken from a fresh log.
            made().clear();
        });
    }
}

TEST_F(Blocks, TheCharacterBitTurnsTheQuestionAndCapBlocksIntoAWalkingBomb) {
    enemy_world::on_low_stack([&] {
        // Added to the flags from SetUp rather than replacing them; TearDown sets the whole word
        // back to 0.
        save_record()->fileFlags |= 1u << 24;
        for (u16 id : {u16(20), u16(23), u16(25)}) {
            SCOPED_TRACE(id);
            // Content 4 makes block 20 give id 277 when the bit is clear, so 206 can only come
            // from the bit.
            QuestionBlock* b = block(id, 4);
            ASSERT_NE(b, nullptr);
            const std::size_t mark = made().size();
            strike(b, 0);
            EXPECT_EQ(let_out(mark), (std::pair<u16, int>{206, 1}));
        }
        // Level 31 keeps the question block's own content.
        pending_level().currentLevel = 31;
        QuestionBlock* b = block(20, 4);
        ASSERT_NE(b, nullptr);
        const std::size_t mark = made().size();
        strike(b, 0);
        EXPECT_EQ(let_out(mark), (std::pair<u16, int>{277, 1}));
    });
}

TEST_F(Blocks, UnderWaterTheBlockLiftsButGivesNothing) {
    enemy_world::on_low_stack([&] {
        QuestionBlock* b = block(20, 4);
        ASSERT_NE(b, nullptr);
        the_player()->mInWater = 1;
        const std::size_t mark = made().size();
        // Called directly instead of through strike(), so the lift can be read before a frame has
        // changed it.
        slot_call<slot::OnHitFromUnderneath>(static_cast<dActor_c*>(b), the_player());
        // 0x1E000 is 30.0 units a frame upward, while state 0 in the next check shows that no bump
        // has begun.
        EXPECT_EQ(b->velocity.y, 0x1E000);
        EXPECT_EQ(b->stateIndex, 0);
        ProcessManager::StepFrame();
        EXPECT_GT(b->position.y, b->restY);
        // Long enough for the block to fall back; it must land exactly on restY, with no drift
        // left over.
        for (int i = 0; i < 60; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(b->position.y, b->restY);
        EXPECT_EQ(let_out(mark).second, 0);
        // Level 33 lets a player in water strike it.
        pending_level().currentLevel = 33;
        strike(b, 0);
        EXPECT_EQ(let_out(mark), (std::pair<u16, int>{277, 1}));
    });
}

TEST_F(Blocks, AUsedBlockReappearsOnlyWithNoPlayerWithin100) {
    enemy_world::on_low_stack([&] {
        QuestionBlock* b = block(20, 4);
        ASSERT_NE(b, nullptr);
        // One unit inside the 100-unit limit, so the player alone can keep the used block from
        // coming back.
        the_player()->position = {0, 0, 99 * kWhole};
        strike(b, 0);
        ASSERT_EQ(b->stateIndex, 2);
        // By the end the waiting time has run out: once the player moves to 101, a single frame is
        // enough for the block to return.
        for (int i = 0; i < 320; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(b->stateIndex, 2);
        the_player()->position = {0, 0, 101 * kWhole};
        ProcessManager::StepFrame();
        EXPECT_EQ(b->stateIndex, 0);
        // Struck again, it gives again.
        const std::size_t mark = made().size();
        strike(b, 0);
        EXPECT_EQ(let_out(mark), (std::pair<u16, int>{277, 1}));
    });
}

TEST_F(Blocks, TheBumpScalesAndLiftsTheModelAndEndsOnItsSeventhFrame) {
    enemy_world::on_low_stack([&] {
        QuestionBlock* b = block(20, 4);
        ASSERT_NE(b, nullptr);
        the_player()->param = 0;
        // A ground pound starts the same bump as a strike from below. The slot is called directly,
        // so the frames can be counted from the first one.
        slot_call<slot::OnGroundPounded>(static_cast<dActor_c*>(b), the_player());
        ASSERT_EQ(b->stateIndex, 1);
        ProcessManager::StepFrame();
        // The first frame: sine 1.0, scale y 1.6, x and z 1.0, no lift.
        EXPECT_EQ(b->classVector.y, 0x1998);
        EXPECT_EQ(b->classVector.x, 0x1000);
        EXPECT_EQ(b->bumpOffset, 0);
        // One frame has already run, so these five make six and the block is still in state 1; the
        // next one is the seventh.
        for (int i = 0; i < 5; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(b->stateIndex, 1);
        ProcessManager::StepFrame();
        EXPECT_EQ(b->stateIndex, 2);
    });
}

// Thirty blocks, six ids by five contents. Content 9 lies past the content table, so a block with
// nothing to give must balance its files as well.
TEST_F(Blocks, ABlockGivesBackEveryFileItTookAndNothingElse) {
    for (u16 id = 20; id <= 25; ++id) {
        for (u32 content : {0u, 1u, 5u, 7u, 9u}) {
            SCOPED_TRACE(std::to_string(id) + " content " + std::to_string(content));
            enemy_world::on_low_stack([&] {
                QuestionBlock* b = block(id, content);
                ASSERT_NE(b, nullptr);
                // More than one reference proves that files were really taken; without this the
                // zero below could pass for a block that loaded nothing.
                EXPECT_GT(held_references(), 1);
                // Called directly on a living block, so the count shows what its own cleanup gives
                // back, before the frame that destroys it.
                slot_call<slot::CleanupResources>(static_cast<dActor_c*>(b));
                EXPECT_EQ(held_references(), 0);
                b->MarkForDestruction();
                ProcessManager::StepFrame();
            });
        }
    }
}

TEST_F(Blocks, ABlockWhoseCollisionFileIsRefusedIsNotBuilt) {
    // A record at its most references takes no more.
    *question_block_files().collision = {enemy_world::cart_file_id("obj/block.kcl"), 255, 0, nullptr};
    enemy_world::on_low_stack([&] {
        dActor_c* b = block(20, 0);
        // The block is still found after the frame that refused it; the next frame removes it.
        ASSERT_NE(b, nullptr);
        const u32 serial = b->serialId;
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    });
}

// ---- The secrets ----

struct Secrets : Blocks {
    // Plain pointers into the level. Once a secret has been found and destroyed its entry is
    // stale, so the tests save the serial first.
    daSCoin_c* secrets[5] = {};
    // Spawns the five secrets and steps until their roles are settled. An ASSERT failing in here
    // returns from place() only, not from the test that called it.
    void place(bool any_order, u8 star = 2) {
        // All five are in the level before the first of them behaves.
        static Vec3 at[5];
        for (int i = 0; i < 5; ++i) {
            // Order 15 means that the secret may be found at any time; otherwise the index is its
            // turn. With star 2, the third secret gets 2 << 8 | 2 = 0x202, and an unordered one
            // 0xF02.
            const u32 order = any_order ? 15 : u32(i);
            at[i] = {i * 1000 * kWhole, 0, 0};
            // Actor::Spawn is used directly because the spawn() helper steps a frame after each
            // actor. Every secret also has its own slot in `at`, so no position is overwritten.
            secrets[i] = static_cast<daSCoin_c*>(static_cast<dActor_c*>(
                Actor::Spawn(kProfileInvisibleSecret, order << 8 | star, &at[i], nullptr, 0, 0xFFFF)));
            ASSERT_NE(secrets[i], nullptr);
        }
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
    }
    static bool alive(u32 serial) { return dActor_c::FindWithUniqueId(serial) != nullptr; }
    static void touch(daSCoin_c* s) {
        // Sets the hit by hand, as if something had touched the cylinder, and lets the secret act
        // on it in the next frame.
        s->cylinder.hitFlags = 1;
        ProcessManager::StepFrame();
    }
};

TEST_F(Secrets, OutOfOrderDoesNothingAndCountsWhenTouchedInItsTurn) {
    enemy_world::on_low_stack([&] {
        // The marker carries the same star number as the secrets, 2, and its position decides
        // where the star appears.
        spawn(180, 2, {0, 100 * kWhole, 0});
        place(false);
        // The secret first in order becomes the manager. It is touched first as well, yet it stays
        // to hold the count for the others.
        daSCoin_c* manager = secrets[0];
        ASSERT_EQ(manager->role, kSecretManager);
        for (int i = 1; i < 5; ++i) EXPECT_EQ(secrets[i]->role, kSecretMember);
        // Saved while the secret is alive, since its pointer can't be used after it has been
        // found.
        const u32 serial2 = secrets[2]->serialId;
        // The third secret is touched while the count is 0: it isn't its turn, so it neither
        // counts nor disappears.
        touch(secrets[2]);
        EXPECT_EQ(manager->count, 0);
        EXPECT_TRUE(alive(serial2));
        for (int i : {0, 1, 2, 3}) touch(secrets[i]);
        EXPECT_EQ(manager->count, 4);
        EXPECT_FALSE(alive(serial2));
        // One number for each of the four finds; the early touch of the third secret made none.
        EXPECT_EQ(made_count(330), 4);  // a number for each find
        const u32 fifth = secrets[4]->serialId;
        touch(secrets[4]);
        EXPECT_EQ(manager->count, 5);
        // touch() has already run one frame. After 29 more there is still no star, and the
        // thirtieth brings it.
        for (int i = 0; i < 29; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(made_count(178), 0);
        ProcessManager::StepFrame();
        EXPECT_EQ(made_count(178), 1);
        ProcessManager::StepFrame();
        EXPECT_FALSE(alive(fifth));
        // With null as the starting point the whole list is searched, so null here means that no
        // secret is left, the manager included.
        EXPECT_EQ(dActor_c::FindWithActorId(kProfileInvisibleSecret, nullptr), nullptr);
        dActor_c* star = made().back().actor;
        // The star number with the bit 0x40 added: 0x42.
        EXPECT_EQ(star->param, 2u | 0x40);
        // The star appears 300 units above the marker, at 400, and not where the last secret was.
        EXPECT_EQ(star->position.y, 100 * kWhole + 300 * kWhole);
    });
}

TEST_F(Secrets, AnyOrderAndNoMarkerMeansNoStar) {
    enemy_world::on_low_stack([&] {
        spawn(180, 3);  // a marker of another star
        place(true);
        // A mixed order in which the first touch goes to the fifth secret; in the ordered set that
        // touch would do nothing.
        for (int i : {4, 1, 3, 0, 2}) touch(secrets[i]);
        // Well past the 30 frames after which a star would have appeared, so its absence isn't
        // just a matter of waiting. The secrets are gone all the same.
        for (int i = 0; i < 40; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(made_count(178), 0);
        EXPECT_EQ(dActor_c::FindWithActorId(kProfileInvisibleSecret, nullptr), nullptr);
    });
}

TEST_F(Secrets, ASecretInABlockIsFoundWhenTheBlockOpens) {
    enemy_world::on_low_stack([&] {
        QuestionBlock* b = block(20, 4);
        ASSERT_NE(b, nullptr);
        // Placed 150 units straight above the block and alone in the level, so it keeps the count
        // itself.
        daSCoin_c* s = static_cast<daSCoin_c*>(spawn(kProfileInvisibleSecret, 0, {0, 150 * kWhole, 0}));
        ASSERT_NE(s, nullptr);
        // A further frame, after which the link between block and secret is checked from both
        // sides.
        ProcessManager::StepFrame();
        EXPECT_EQ(b->secretLink.get(), static_cast<dActor_c*>(s));
        EXPECT_TRUE(s->insideObject);
        strike(b, 0);
        EXPECT_EQ(s->count, 1);
        // Opening the block also drops its link, so the block no longer refers to a secret that
        // has been found.
        EXPECT_EQ(b->secretLink.get(), nullptr);
    });
}

// ---- The heart ----

TEST_F(Blocks, TheHeartHealsByTheToucherSpeed) {
    struct Case {
        fx32 speed;
        s16 health;
    };
    // The credits are one, two or three times 256. 0x7E66 is about 7.9 units a frame and earns no
    // more than standing still.
    for (const Case c : {Case{16 * kWhole, 768}, Case{12 * kWhole, 512}, Case{0x7E66, 256}, Case{0, 256}}) {
        SCOPED_TRACE(c.speed);
        enemy_world::on_low_stack([&] {
            auto* h = static_cast<HealingHeart*>(spawn(kProfileHealingHeart, 0));
            ASSERT_NE(h, nullptr);
            // The speed stays the same for all frames of a case, so only the timing of the touches
            // changes the result.
            the_player()->horzSpeed = c.speed;
            // Makes a frame with a touch and returns that frame's credit alone: the health is set
            // to 0 first, and the hit is written again each time.
            auto touched_frame = [&] {
                h->cylinder.hitFlags = 1;
                h->cylinder.hitOwnerId = the_player()->serialId;
                *game_player_health(0) = 0;
                ProcessManager::StepFrame();
                return *game_player_health(0);
            };
            EXPECT_EQ(touched_frame(), c.health);
            EXPECT_EQ(h->cooldown, kHeartCooldown);
            // Standing inside: the next credit after 90 frames.
            for (int i = 0; i < 89; ++i) EXPECT_EQ(touched_frame(), 0) << i;
            EXPECT_EQ(touched_frame(), c.health);
            // Leaving and coming back: at once.
            ProcessManager::StepFrame();
            EXPECT_EQ(touched_frame(), c.health);
            h->MarkForDestruction();
            ProcessManager::StepFrame();
        });
    }
}

// ---- The flames ----

TEST_F(Blocks, ASwallowedFlameIsOutFor30FramesAndAProtectedPlayerIsNotBurned) {
    enemy_world::on_low_stack([&] {
        auto* f = static_cast<daObjFire_c*>(spawn(kProfileBlueFlame, 0, {0, 0, 0}));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->home.y, 0);
        // Bit 0x20000 marks the flame as swallowed. While it is set the relight counter is held at
        // its full value, which the next check reads.
        f->actorFlags |= 0x20000;
        ProcessManager::StepFrame();
        EXPECT_EQ(f->relight, kFlameRelight);
        f->actorFlags &= ~0x20000u;
        // The counter drops by one a frame once the bit is clear: not yet zero before each of the
        // 30 steps, and zero after the last.
        for (int i = 0; i < 30; ++i) {
            EXPECT_NE(f->relight, 0) << i;
            ProcessManager::StepFrame();
        }
        EXPECT_EQ(f->relight, 0);
        // A hit the flame's cylinder marks as protected (0x8000) does not
        // put a player who can be hurt into the burning state.
        f->cylinder.hitFlags = 0x8001;
        f->cylinder.hitOwnerId = the_player()->serialId;
        ProcessManager::StepFrame();
        EXPECT_EQ(the_player()->mNextState.get(), nullptr);
        EXPECT_EQ(f->cylinder.hitFlags, 0u);
        EXPECT_EQ(f->position.y, f->home.y);
        // Nor does a hit while the flame is out.
        f->actorFlags |= 0x20000;
        ProcessManager::StepFrame();
        f->actorFlags &= ~0x20000u;
        f->cylinder.hitFlags = 1;
        f->cylinder.hitOwnerId = the_player()->serialId;
        ProcessManager::StepFrame();
        EXPECT_EQ(the_player()->mNextState.get(), nullptr);
    });
}


// A level's particle manager over a synthetic archive of eight effects.
struct FlameParticles : ParticleLevelManager {
    // Eight effects, so the ids 3, 5 and 6 used by the flame tests all exist in the archive.
    FlameParticles() : ParticleLevelManager(8) {}
    // The live kept emitters of `effect`.
    std::vector<const dPa_c::KeptEmitter*> kept(u32 effect) const {
        std::vector<const dPa_c::KeptEmitter*> found;
        // A zero handle marks a free entry. The results point into the manager's own table and
        // must not be used after the manager is gone.
        for (const dPa_c::KeptEmitter& e : manager->keeper.entries)
            if (e.handle && e.effect == effect) found.push_back(&e);
        return found;
    }
};

// Each colour keeps its own effect 50.0 above home and shows particles there;
// the flames of a colour share one emitter, moved to each in turn; a flame
// that is out moves it no more, and its particles die out.
TEST_F(Blocks, EachColourKeepsItsEmitterAboveHomeAndAFlameThatIsOutShowsNone) {
    enemy_world::on_low_stack([&] {
        const FlameParticles particles;
        ASSERT_NE(particles.manager, nullptr);
        ASSERT_NE(particles.manager->engine.get(), nullptr);
        // Index 0 is the red flame's effect and index 1 the blue one's. They differ, so the
        // emitters of the two colours can be told apart by effect.
        static const u16 effects[2] = {3, 6};  // red, blue
        data.bind("flame.emitter_effects", effects);
        const Vec3 red_at{100 * kWhole, 20 * kWhole, -40 * kWhole}, blue_at{-300 * kWhole, 0, 10 * kWhole};
        auto* red = static_cast<daObjFire_c*>(spawn(kProfileRedFlame, 0, red_at));
        auto* blue = static_cast<daObjFire_c*>(spawn(kProfileBlueFlame, 0, blue_at));
        ASSERT_NE(red, nullptr);
        ASSERT_NE(blue, nullptr);
        // The manager updates before the actors step, so an emitter moved by a flame in one frame
        // is first seen by the manager in the next.
        auto frame = [&] {
            dPa_c::level_c::Update(particles.manager);
            ProcessManager::StepFrame();
        };
        frame();
        struct Row {
            const char* name;
            u32 effect;
            Vec3 home;
        } rows[] = {{"red", 3, red_at}, {"blue", 6, blue_at}};
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            const auto kept = particles.kept(r.effect);
            ASSERT_EQ(kept.size(), 1u);
            const ParticleEmitter* em = kept[0]->emitter.get();
            ASSERT_NE(em, nullptr);
            // Emitter positions are an eighth of the actors' scale. The red flame's x of 100.0
            // becomes 12.5, and its height of 20.0 plus 50.0 becomes 8.75.
            EXPECT_EQ(em->position.x, r.home.x >> 3);
            EXPECT_EQ(em->position.y, (r.home.y + 50 * kWhole) >> 3);
            EXPECT_EQ(em->position.z, r.home.z >> 3);
            EXPECT_GT(em->particles.count, 0u) << "the flame shows";
        }
        // A second red flame moves the same emitter: one kept, same handle.
        const u32 handle = particles.kept(3)[0]->handle;
        // Spawned at another place than the first red flame, so a separate emitter would show up
        // as a second kept entry.
        auto* red2 = static_cast<daObjFire_c*>(spawn(kProfileRedFlame, 0, {0, 0, 0}));
        ASSERT_NE(red2, nullptr);
        frame();
        frame();
        ASSERT_EQ(particles.kept(3).size(), 1u);
        EXPECT_EQ(particles.kept(3)[0]->handle, handle);
        // Swallowed, the only blue flame is out for 30 frames: its emitter
        // is moved no more and its particles die out; the red one still shows.
        blue->actorFlags |= 0x20000;
        frame();
        blue->actorFlags &= ~0x20000u;
        // One swallowed frame and ten more are well inside the 30, so the flame is still out while
        // its old particles have had time to die.
        for (int i = 0; i < 10; ++i) frame();
        ASSERT_NE(blue->relight, 0);
        // The emitter itself stays kept; only its particles are gone.
        ASSERT_EQ(particles.kept(6).size(), 1u);
        EXPECT_EQ(particles.kept(6)[0]->emitter->particles.count, 0u) << "a flame that is out shows nothing";
        EXPECT_GT(particles.kept(3)[0]->emitter->particles.count, 0u);
        // The flames are destroyed while the particle manager still exists, since `particles` goes
        // only when the lambda ends.
        for (daObjFire_c* f : {red, red2, blue}) f->MarkForDestruction();
        ProcessManager::StepFrame();
    });
}

// A level's manager starts its handles again from 1: the handle a flame kept
// in an earlier level may name another owner's emitter now, which the flame
// leaves where it is and keeps an emitter of its own.
TEST_F(Blocks, AFlameLeavesAnotherOwnersEmitterUnderItsOldHandleAlone) {
    enemy_world::on_low_stack([&] {
        static const u16 effects[2] = {3, 6};
        data.bind("flame.emitter_effects", effects);
        u32 old_handle = 0;
        auto* red = static_cast<daObjFire_c*>(spawn(kProfileRedFlame, 0, {100 * kWhole, 0, 0}));
        ASSERT_NE(red, nullptr);
        {
            // The first manager ends with this inner block, while the flame lives on with the
            // handle it got from it.
            const FlameParticles first;
            ASSERT_NE(first.manager, nullptr);
            ProcessManager::StepFrame();
            ASSERT_EQ(first.kept(3).size(), 1u);
            old_handle = first.kept(3)[0]->handle;
        }
        const FlameParticles second;
        ASSERT_NE(second.manager, nullptr);
        u32 other = 0;
        // Makes emitters of effect 5 until one receives the flame's old handle. The limit of 64
        // turns a handle that never comes into a failed check instead of an endless loop.
        for (int i = 0; i < 64 && other != old_handle; ++i)
            other = dPa_c::SpawnOrMove(0, 5, -500 * kWhole, 0, 0, nullptr, nullptr);
        ASSERT_EQ(other, old_handle) << "the new level hands the old handle to another owner";
        // The flame now acts with its old handle, which names an emitter of effect 5 and not of
        // its own effect 3.
        ProcessManager::StepFrame();
        const dPa_c::KeptEmitter* theirs = nullptr;
        // The loop above may have made several emitters of effect 5, so the right one is picked
        // out by its handle.
        for (const dPa_c::KeptEmitter* e : second.kept(5))
            if (e->handle == old_handle) theirs = e;
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(theirs->emitter->position.x, (-500 * kWhole) >> 3) << "the other owner's emitter stays";
        ASSERT_EQ(second.kept(3).size(), 1u) << "the flame keeps one of its own";
        // Back at the flame's own x: 100.0 / 8 = 12.5 in the emitter's scale.
        EXPECT_EQ(second.kept(3)[0]->emitter->position.x, (100 * kWhole) >> 3);
        red->MarkForDestruction();
        ProcessManager::StepFrame();
    });
}

}  // namespace

// ---- The switches ----

namespace {

// Index 0 is the model and index 1 the collision mesh. Both rows below point at this one pair, so
// references from either set add up here.
SharedFilePtr g_switch_handles[2];
BgActorFiles g_switch_rows[2];

}  // namespace

namespace {


// The two switch sets' rows, the world's model and mesh.
void fill_switch_rows() {
    g_switch_handles[0] = {enemy_world::cart_file_id("obj/other.bmd"), 0, 0, nullptr};
    g_switch_handles[1] = {enemy_world::cart_file_id("obj/block.kcl"), 0, 0, nullptr};
    for (BgActorFiles& r : g_switch_rows) r = {&g_switch_handles[0], &g_switch_handles[1], nullptr};
}

// Blocks with the switch files bound on top. Its handles are not among those that Blocks releases,
// so this TearDown releases them itself before handing over to the base.
struct Switches : Blocks {
    void SetUp() override {
        Blocks::SetUp();
        fill_switch_rows();
        data.bind("exclamation_switch.files", g_switch_rows);
    }
    void TearDown() override {
        for (SharedFilePtr& h : g_switch_handles)
            actor_world::release_all(&h);
        Blocks::TearDown();
    }
    static ExclamationSwitch* make(u32 param) {
        return static_cast<ExclamationSwitch*>(static_cast<dBgActor_c*>(spawn(kProfileExclamationSwitch, param)));
    }
    // One frame with or without the player on the switch. The touch callback is called directly
    // and must come again every frame, as a frame without it counts as stepping off.
    static void stand(ExclamationSwitch* s, bool on) {
        if (on) ExclamationSwitch::OnTouch(&s->mesh, s, the_player());
        ProcessManager::StepFrame();
    }
};

TEST_F(Switches, DurationByte) {
    struct Case {
        u8 byte;
        s16 frames;
    };
    // A byte counts tens of frames: 3 gives 30 and 200 gives 2000. The bytes 0 and 255 both stand
    // for the default of 400, the same as 40.
    for (const Case c : {Case{0, 400}, Case{255, 400}, Case{3, 30}, Case{1, 10}, Case{40, 400}, Case{200, 2000}}) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(ExclamationSwitch::DurationOf(c.byte), c.frames);
        enemy_world::on_low_stack([&] {
            // The duration is the second byte of the parameter, so the switch must decode it to
            // the same value as the direct call above.
            ExclamationSwitch* s = make(u32(c.byte) << 8);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->duration, c.frames);
            s->MarkForDestruction();
            ProcessManager::StepFrame();
        });
    }
}

TEST_F(Switches, FiveFramesStandingPressItAndSteppingOffResetsTheWait) {
    enemy_world::on_low_stack([&] {
        the_player()->position = {0, 0, 0};
        // Kind 0, event bit 5.
        ExclamationSwitch* s = make(5u << 3);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 4; ++i) stand(s, true);
        EXPECT_EQ(s->stateIndex, kSwitchUp);
        // One frame off the switch. Without the reset the four frames that follow would bring the
        // total to eight and press it.
        stand(s, false);
        for (int i = 0; i < 4; ++i) stand(s, true);
        EXPECT_EQ(s->stateIndex, kSwitchUp);
        stand(s, true);
        EXPECT_EQ(s->stateIndex, kSwitchPressing);
        // Five frames to press and three to sink: this is where the 8 in the other switch tests
        // comes from.
        for (int i = 0; i < 3; ++i) stand(s, true);
        EXPECT_EQ(s->stateIndex, kSwitchDown);
        EXPECT_TRUE(TestGlobalFlagBit(5));
        // 819 / 4096 is about 0.2 of the full height.
        EXPECT_EQ(s->scale.y, 819);
        // The offset makes up for the lost height of a 60-unit switch: 245760 - 49140 = 196620,
        // about 48 units.
        EXPECT_EQ(s->pressOffset, 60 * kWhole - fx32((s64(819) * 60 * kWhole) >> 12));
        // Kind 0 stays down when left.
        for (int i = 0; i < 500; ++i) stand(s, false);
        EXPECT_EQ(s->stateIndex, kSwitchDown);
        // A player in water does not press it; in the giant form it does.
        ExclamationSwitch* t = make(1);
        ASSERT_NE(t, nullptr);
        the_player()->mInWater = 1;
        for (int i = 0; i < 6; ++i) stand(t, true);
        EXPECT_EQ(t->stateIndex, kSwitchUp);
        // The player is still in the water, so the giant form alone makes the difference, and the
        // full five frames are needed from here.
        the_player()->mGiantForm = 1;
        for (int i = 0; i < 5; ++i) stand(t, true);
        EXPECT_EQ(t->stateIndex, kSwitchPressing);
    });
}

TEST_F(Switches, KindOneSpringsBackWhenLeftAndTimesOutWhileStoodOn) {
    enemy_world::on_low_stack([&] {
        the_player()->position = {0, 0, 0};
        // Kind 1, event bit 2, 3 x 10 frames.
        ExclamationSwitch* s = make(1 | 2u << 3 | 3u << 8);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 8; ++i) stand(s, true);
        ASSERT_EQ(s->stateIndex, kSwitchDown);
        // A single frame off is enough to start the rise, long before the 30 frames are over.
        // Three more bring it up and leave the event bit clear.
        stand(s, false);
        EXPECT_EQ(s->stateIndex, kSwitchRising);
        for (int i = 0; i < 3; ++i) stand(s, false);
        EXPECT_EQ(s->stateIndex, kSwitchUp);
        EXPECT_FALSE(TestGlobalFlagBit(2));
        for (int i = 0; i < 8; ++i) stand(s, true);
        ASSERT_EQ(s->stateIndex, kSwitchDown);
        int frames = 0;
        // The limit of 100 keeps a switch that never times out from hanging the test.
        while (s->stateIndex == kSwitchDown && frames < 100) {
            stand(s, true);
            ++frames;
        }
        // The 30 frames of the duration and the one on which the switch leaves its down state.
        EXPECT_EQ(frames, 31);
        EXPECT_EQ(s->stateIndex, kSwitchTimedOut);
        // The event bit outlasts the timeout by a frame; it is cleared when the switch begins to
        // rise.
        EXPECT_TRUE(TestGlobalFlagBit(2));
        stand(s, true);
        EXPECT_EQ(s->stateIndex, kSwitchRising);
        EXPECT_FALSE(TestGlobalFlagBit(2));
    });
}

}  // namespace

// ---- The item tags and the cannon hatch ----

namespace {

SharedFilePtr g_bg_handles[2];
BgActorFiles g_bg_rows[3];

// Refills the records but carries over each handle's reference count and data, so a call while
// files are held loses no reference.
const BgActorFiles* bg_rows() {
    for (int i = 0; i < 2; ++i)
        g_bg_handles[i] = {enemy_world::cart_file_id(i == 0 ? "obj/other.bmd" : "obj/block.kcl"),
                           g_bg_handles[i].ref_count, 0, g_bg_handles[i].data};
    for (BgActorFiles& r : g_bg_rows) r = {&g_bg_handles[0], &g_bg_handles[1], nullptr};
    return g_bg_rows;
}

}  // namespace


namespace {

BgActorFiles g_static_rows[6];

// Blocks with the files of hatches, static meshes and bricks bound to one shared model and mesh.
// As these handles are its own, it releases them before the base TearDown.
struct Tags : Blocks {
    void SetUp() override {
        Blocks::SetUp();
        const BgActorFiles* one = bg_rows();
        // All six rows are the same record, so any model index from 0 to 5 finds a valid pair of
        // files.
        for (BgActorFiles& r : g_static_rows) r = one[0];
        data.bind("cannon_hatch.files", &g_bg_rows[0], sizeof g_bg_rows[0])
            .bind("static_mesh.files", g_static_rows)
            .bind("brick_block.files", g_bg_rows);
    }
    void TearDown() override {
        for (SharedFilePtr& h : g_bg_handles)
            actor_world::release_all(&h);
        Blocks::TearDown();
    }
};

TEST_F(Tags, ATagWithNoBrickWithin50DisappearsAndOneInABrickComesOutWhenItBreaks) {
    enemy_world::on_low_stack([&] {
        auto* brick = static_cast<daObjBlockL_c*>(static_cast<dBgActor_c*>(spawn(15, 0)));
        ASSERT_NE(brick, nullptr);
        // 50.0 itself is out of reach.
        dActor_c* far = spawn(321, 0, {0, 50 * kWhole, 0});
        ASSERT_NE(far, nullptr);
        const u32 far_id = far->serialId;
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(far_id), nullptr);
        // One raw step, 1/4096 of a unit, below the limit: the tag is held by the brick instead of
        // disappearing.
        auto* tag = static_cast<BrickBlock*>(spawn(321, 0, {0, 50 * kWhole - 1, 0}));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(brick->contents.get(), static_cast<dActor_c*>(tag));
        const std::size_t mark = made().size();
        // A tag inside an unbroken brick just waits. The mark set before these frames is used
        // again after the release.
        for (int i = 0; i < 5; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(let_out(mark).second, 0);
        // The release is set directly, without breaking the brick.
        item_tag_released_set(tag);
        ProcessManager::StepFrame();
        EXPECT_EQ(let_out(mark), (std::pair<u16, int>{276, 1}));
        // The tag lets out its item in one frame and is gone after the next.
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithActorId(321, nullptr), nullptr);
    });
}

TEST_F(Tags, TheSilverStarTagLetsOutAMarkerAndItsStar) {
    enemy_world::on_low_stack([&] {
        ASSERT_NE(spawn(15, 0), nullptr);
        // Ten units above the brick at the origin, well within the reach of 50, so the tag is
        // kept.
        auto* tag = static_cast<BrickBlock*>(spawn(324, 3, {0, 10 * kWhole, 0}));
        ASSERT_NE(tag, nullptr);
        ProcessManager::StepFrame();
        const std::size_t mark = made().size();
        item_tag_released_set(tag);
        ProcessManager::StepFrame();
        // Exactly two actors, in a fixed order: the marker first, then the star, whose parameter
        // is the tag's own 3 with 0x10 added, 19.
        ASSERT_EQ(made().size(), mark + 2);
        EXPECT_EQ(made()[mark].id, 180);
        EXPECT_EQ(made()[mark].actor->param, 80u);
        EXPECT_EQ(made()[mark + 1].id, 179);
        EXPECT_EQ(made()[mark + 1].actor->param, 3u | 0x10);
    });
}

TEST_F(Tags, OneOpenedHatchOpensEveryHatchOnceItHasSlid200) {
    enemy_world::on_low_stack([&] {
        auto* a = static_cast<daObjCannonShutter_c*>(static_cast<dBgActor_c*>(spawn(kProfileCannonHatch, 0)));
        // The second hatch stands 3000 units away and is never opened by the test, so it can only
        // open through the first.
        auto* b = static_cast<daObjCannonShutter_c*>(
            static_cast<dBgActor_c*>(spawn(kProfileCannonHatch, 0, {3000 * kWhole, 0, 0})));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->Open();
        int frames = 0;
        // Bounded, so a second hatch that never opens ends in failed checks instead of a hang.
        while (!b->open && frames < 400) {
            ProcessManager::StepFrame();
            ++frames;
        }
        EXPECT_TRUE(a->open);
        EXPECT_TRUE(b->open);
        // It sinks 11 frames (past 10.0), then slides 2.0 a frame past 200.0.
        EXPECT_EQ(frames, 11 + 101);
        EXPECT_GT(Vec3::HorzDist(&a->position, &a->start), 200 * kWhole);
        // The second hatch is open by now but has not slid yet.
        EXPECT_EQ(b->position.x, b->start.x);
        // An open hatch closes over its cannon again for a giant.
        the_player()->mGiantForm = 1;
        // One frame brings it back to its start; the hatch does not slide back step by step.
        ProcessManager::StepFrame();
        EXPECT_EQ(a->position.x, a->start.x);
        EXPECT_EQ(a->position.z, a->start.z);
    });
}

}  // namespace

// ---- The static mesh objects ----

namespace {

// The selected star is kept in currentStart, a byte of the pending level's words.
void set_act(int act) { pending_level().currentStart = u8(act); }

}  // namespace

namespace {

TEST_F(Tags, TheHighTowerOfLevelSevenStandsOnlyOnceStarOneIsCollectedAndNeverWhileItIsSelected) {
    struct Case {
        s8 level;
        fx32 y;
        int act;
        bool collected, stands;
    };
    // 0xDAC000 is a height of 3500.0. The rule holds for level 7 at exactly that height: one raw
    // step lower, or in level 6, the tower stands even with star one selected and not collected.
    const Case cases[] = {
        {7, 0xDAC000, 2, false, false}, {7, 0xDAC000, 2, true, true},  {7, 0xDAC000, 1, true, false},
        {7, 0xDAC000 - 1, 1, false, true}, {6, 0xDAC000, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " y " + std::to_string(c.y) + " act " + std::to_string(c.act));
        enemy_world::on_low_stack([&] {
            pending_level().currentLevel = c.level;
            set_act(c.act);
            // Level 7 is course 3 (the course table of enemy_routines_test.cpp).
            save_record()->stars[3] = c.collected ? 2 : 0;
            dActor_c* tower = spawn(49, 0, {0, c.y, 0});
            ASSERT_NE(tower, nullptr);
            const u32 serial = tower->serialId;
            // The tower is still found after the frame in spawn(); whether it stays is read after
            // this one.
            ProcessManager::StepFrame();
            EXPECT_EQ(dActor_c::FindWithUniqueId(serial) != nullptr, c.stands);
            if (dActor_c* t = dActor_c::FindWithUniqueId(serial)) t->MarkForDestruction();
            ProcessManager::StepFrame();
        });
    }
    // Put back by hand, because the Blocks teardown resets neither the star byte nor the selected
    // star.
    save_record()->stars[3] = 0;
    set_act(0);
}

TEST_F(Tags, AModelIndexPastTheFileTableBuildsNothingAndSaysSo) {
    // Binds the key again with the size of two records, so the table is cut short although the
    // array behind it has six.
    data.bind("static_mesh.files", g_static_rows, 2 * sizeof g_static_rows[0]);  // the tower is index 2
    enemy_world::on_low_stack([&] {
        // Only the spawn is captured: the message comes while the tower is being created, and the
        // frame that removes it runs afterwards.
        testing::internal::CaptureStderr();
        dActor_c* tower = spawn(49, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(tower, nullptr);
        const u32 serial = tower->serialId;
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        EXPECT_NE(err.find("[static mesh] actor 49: model index 2 is past the 2 records of the file table"),
                  std::string::npos)
            << err;
    });
}

}  // namespace

// ---- The star switch ----

namespace {

// The star's fields as the switch reads them: the star's own record over the
// counted star's block, which has the star's size.
PowerStarRecord star_fields(dActor_c* star) {
    // Zeroed first, and returned even if the record is refused; callers check that `flags` is not
    // null before they use the pointers.
    PowerStarRecord r{};
    EXPECT_TRUE(power_star_record(star, &r));
    return r;
}

TEST_F(Switches, TheStarSwitchShowsItsStarForItsTimeThenHidesItAndStopsTheTimers) {
    enemy_world::on_low_stack([&] {
        the_player()->position = {0, 0, 0};
        dActor_c* other = spawn(178, 0, {500 * kWhole, 0, 0});
        dActor_c* star = spawn(178, 0, {900 * kWhole, 0, 0});
        ASSERT_NE(other, nullptr);
        ASSERT_NE(star, nullptr);
        // The fields are pointers into the living stars, so writing through them sets a star up
        // and reading them later shows what the switch has done.
        const PowerStarRecord o = star_fields(other), t = star_fields(star);
        ASSERT_NE(o.flags, nullptr);
        ASSERT_NE(t.flags, nullptr);
        // Two untracked stars of numbers 1 and 2.
        *o.starNumber = 1;
        *t.starNumber = 2;
        *o.slotEntry = *t.slotEntry = 0xFF;
        auto* s = static_cast<ExclamationSwitch*>(static_cast<dBgActor_c*>(spawn(kProfileStarSwitch, 2 | 3u << 8)));
        ASSERT_NE(s, nullptr);
        // A frame for the switch to find its star. It must pick the one numbered 2, not the one
        // that was spawned first.
        ProcessManager::StepFrame();
        EXPECT_EQ(s->starId, star->serialId);
        EXPECT_EQ(s->kind, 2);
        for (int i = 0; i < 8; ++i) stand(s, true);
        ASSERT_EQ(s->stateIndex, kSwitchDown);
        EXPECT_TRUE(*t.flags & 0x100);
        // The other star must stay untouched, which shows that the switch works on the star it
        // found and not on all of them.
        EXPECT_FALSE(*o.flags & 0x100);
        EXPECT_EQ(s->area, -1);
        // Timed: it comes up again after its 30 frames whether stood on or not.
        int frames = 0;
        // No one stands on the switch here, and still it stays down until its time is over.
        while (s->stateIndex != kSwitchRising && frames < 100) {
            stand(s, false);
            ++frames;
        }
        // The 31 frames after which a timed switch leaves its down state, as in the kind 1 test,
        // and one more until it rises.
        EXPECT_EQ(frames, 32);
        for (int i = 0; i < 3; ++i) stand(s, false);
        EXPECT_EQ(s->stateIndex, kSwitchUp);
        EXPECT_FALSE(*t.flags & 0x100);
        EXPECT_EQ(*t.timer, 100);
        // The star carries the bit and the run mask holds the same one, so the two checks belong
        // together.
        EXPECT_TRUE(star->actorFlags & 0x4000000);
        EXPECT_TRUE(actor_flag_mask() & 0x4000000) << "the star freeze of the run mask";
        EXPECT_EQ(s->area, s->ownArea);
        // The shared bit stands the switch's counter still.
        const u16 counter = s->counter;
        stand(s, false);
        EXPECT_EQ(s->counter, counter);
        // The mask is global, and no teardown in these fixtures resets it; left set, it would
        // carry over into the next test.
        actor_flag_mask() = 0;
    });
}

}  // namespace
