// The mushrooms, created through the registry's rows and stepped by the
// frame: the types' start values, the refused types 14 and 15, the spawner's
// parent and pieces and their count-down, the near check, and the two
// collections (a life and the logo, the giant form).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/collision/bgw.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects_services.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/actor_world.h"

namespace {

using enemy_world::kWhole;
using enemy_world::made_count;

// The model file records (actor 276, actor 277, the pieces' shared file) and
// the type flags, bound under their keys as the game's data binds them.
SharedFilePtr g_files[3];
// Indexed by a mushroom's type, the low four bits of its parameter. SetUp zeroes every row, so a
// test sets just the rows it needs, and it must do so before it spawns.
MushroomTypeFlags g_flags[kMushroomTypes];

// Raw aligned storage: no Player constructor runs, and the tests work on the fields directly.
// Since it is static, the player keeps one address through the whole run.
alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

void list_player() { enemy_world::list_player(the_player(), 0x7400); }

struct Mushrooms : enemy_world::World {
    void SetUp() override {
        World::SetUp();
        collision_world_reset_for_tests();  // no floor or wall of an earlier test
        actor_run_all() = 1;
        enemy_world::real_mushrooms() = true;
        const u16 model = enemy_world::cart_file_id("obj/other.bmd");
        // All three records name the same model file and start with no reference. The load below
        // gives each one its first, which TearDown releases again.
        for (SharedFilePtr& h : g_files) h = {model, 0, 0, nullptr};
        // Loaded here (the pieces draw a file already loaded; the others take
        // a reference more at creation).
        enemy_world::on_low_stack([] {
            for (SharedFilePtr& h : g_files) SharedFilePtr::LoadBMD(&h);
        });
        for (MushroomTypeFlags& f : g_flags) f = {0, 0};
        data.bind("one_up_mushroom.model_files", g_files).bind("one_up_mushroom.type_flags", g_flags);
        for (int i = 0; i < 4; ++i) {
            *game_player_health(i) = 0;
            *player_coin_count(i) = 0;
        }
        pending_level().lives = 3;
        list_player();
        game_player_count_set(1);
        enemy_world::player_seat(0) = the_player();
        // Every test starts with the player 5000 away, outside both the 3000 of the near check and
        // the 1000 that starts the waiting types. A test that needs the player close moves it
        // itself.
        far_player();
    }
    // The order matters. The actors are marked and destroyed by one stepped frame while the model
    // files and type flags are still bound; after that the files are released and the bindings
    // cleared. The player is passed over because it is a plain block and not a spawned actor.
    void TearDown() override {
        enemy_world::on_low_stack([] {
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            frames(1);
        });
        collider_list_head() = nullptr;
        for (SharedFilePtr& h : g_files)
            actor_world::release_all(&h);
        data.clear();
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        World::TearDown();
    }
    static void far_player() { the_player()->position = {0, 0, 5000 * kWhole}; }
    // Runs the creation frame as well, so the mushroom returned has already been stepped once. The
    // position is static so that its address stays valid after the call. The result is null if
    // creation fails or the actor is gone after that frame.
    static da1up_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}) {
        static Vec3 position;
        position = at;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, nullptr, 0, 0xFFFF));
        if (!a) return nullptr;
        // The serial is read before the frame, since the frame may destroy the actor. Looking it
        // up again then gives null instead of a stale pointer.
        const u32 serial = a->serialId;
        frames(1);
        return static_cast<da1up_c*>(dActor_c::FindWithUniqueId(serial));
    }
    // Records a hit by the player, which the mushroom reads on its next step, so a frame must
    // follow. The toucher is given by serial id, not by pointer, which is why the player has to be
    // in the actor list.
    static void touch(da1up_c* m) {
        m->cylinder.hitFlags = 0x400000;
        m->cylinder.hitOwnerId = the_player()->serialId;
    }
    // The frame's step, then the registered cylinders are consumed as the
    // hit pass does (this world has no stage, so touches are put by hand).
    static void frames(int n) {
        // On the game's low stack, as the program runs it (spawns keep the
        // addresses of the spawner's locals).
        enemy_world::on_low_stack([n] {
            for (int i = 0; i < n; ++i) {
                ProcessManager::StepFrame();
                collider_list_head() = nullptr;
            }
        });
    }
    TestGameData data;
    // Collects the living actors of one id. Those marked for destruction or already dying may
    // still be in the list, and counting them would make a collected mushroom look alive.
    static std::vector<da1up_c*> all(u16 id) {
        std::vector<da1up_c*> out;
        for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a))
            if (!a->shouldBeKilled && a->state != kProcessDying) out.push_back(static_cast<da1up_c*>(a));
        return out;
    }
};


// The low four bits of the parameter are the type and the next four the count: 0x35 is type 5 with
// count 3, 0x1D is type 13 with count 1. The player is far away, so the rows with isNear 1 (types
// 11 and 12) have it from their creation and not from the near check.
TEST_F(Mushrooms, TheTypesStartValues) {
    struct Case {
        u16 id;
        u32 param;
        fx32 radius, height;
        bool attack;
        u8 isNear, count;
    };
    const Case cases[] = {
        {276, 0x00, 0x32000, 0x32000, false, 0, 0},  {277, 0x00, 0x41000, 0x41000, false, 0, 0},
        {276, 0x03, 0x32000, 0x32000, false, 0, 0},  {276, 0x35, 0x32000, 0x32000, false, 0, 3},
        {276, 0x06, 0x64000, 0x40000, false, 0, 0},  {277, 0x08, 0x64000, 0x40000, false, 0, 0},
        {276, 0x0B, 0x64000, 0x40000, true, 1, 0},   {276, 0x0C, 0x64000, 0x40000, true, 1, 0},
        {277, 0x1D, 0x41000, 0x41000, false, 0, 1},
    };
    for (const Case& c : cases) {
        da1up_c* m = spawn(c.id, c.param);
        ASSERT_NE(m, nullptr) << c.param;
        EXPECT_EQ(m->type, c.param & 0xF) << c.param;
        EXPECT_EQ(m->cylinder.radius, c.radius) << c.param;
        EXPECT_EQ(m->cylinder.height, c.height) << c.param;
        EXPECT_EQ((m->cylinder.mask & 0x8000) != 0, c.attack) << c.param;
        EXPECT_EQ(m->isNear, c.isNear) << c.param;
        EXPECT_EQ(m->count, c.count) << c.param;
        EXPECT_EQ(m->visible, 1) << c.param;
        EXPECT_EQ(m->gravity, -0x2000) << c.param;
        EXPECT_EQ(m->terminalVelocity, -0x32000) << c.param;
        m->MarkForDestruction();
        frames(1);
    }
}

// Each row sets one of its two values, so their effects can be told apart: the first sets bit 0 of
// the cylinder's kind, the second clears bit 0 of actorFlags. Type 4 must keep its cylinder bit
// clear.
TEST_F(Mushrooms, TheTypeFlagsSwitchTheCylinderOffAndClearFlagBit0) {
    g_flags[3] = {1, 0};
    g_flags[4] = {0, 1};
    da1up_c* a = spawn(276, 3);
    da1up_c* b = spawn(276, 4);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->cylinder.kind & 1);
    EXPECT_FALSE(b->cylinder.kind & 1);
    EXPECT_FALSE(b->actorFlags & 1);
}

TEST_F(Mushrooms, TypesFourteenAndFifteenAreRefusedBeforeAnyTableIsRead) {
    const u8 refs = g_files[0].ref_count;
    // 0x2F is type 15 with a count of 2, which shows that the upper bits do not get a refused type
    // through.
    for (u32 param : {0x0Eu, 0x0Fu, 0x2Fu}) {
        // The capture spans both the creation frame and the one after it, and is closed before the
        // first ASSERT, so a failure cannot leave stderr captured. The refused mushroom can still
        // be found after spawn's frame and is gone one frame later.
        testing::internal::CaptureStderr();
        da1up_c* m = spawn(276, param);
        const u32 serial = m ? m->serialId : 0;
        frames(1);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(serial, 0u) << "the factory made it";
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr) << param;
        EXPECT_NE(err.find("has no behaviour; not created"), std::string::npos) << err;
        EXPECT_EQ(all(276).size(), 0u);
    }
    EXPECT_EQ(g_files[0].ref_count, refs) << "the refused mushroom took no file";
}

TEST_F(Mushrooms, TheSpawnerLeavesAParentThatPopsOutOnceBothPiecesAreTaken) {
    da1up_c* spawner = spawn(276, 9, {1000 * kWhole, 200 * kWhole, 0});
    frames(1);
    EXPECT_TRUE(spawner == nullptr || spawner->shouldBeKilled || dActor_c::FindWithUniqueId(spawner->serialId) == nullptr);
    da1up_c* parent = nullptr;
    std::vector<da1up_c*> pieces;
    for (da1up_c* m : all(276)) {
        if (m->type == 5) parent = m;
        if (m->type == 11) pieces.push_back(m);
    }
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(parent->count, 2);
    EXPECT_EQ(parent->start.y, 250 * kWhole);
    EXPECT_EQ(parent->start.x, 1000 * kWhole);
    // The list order of the two pieces is left open, so their places are checked by sum and
    // difference: a sum of 2000 and a difference of 1000 give x = 500 and x = 1500, which is 500
    // to each side of the spawner.
    const fx32 xs[2] = {pieces[0]->start.x, pieces[1]->start.x};
    EXPECT_EQ(xs[0] + xs[1], 2000 * kWhole);
    EXPECT_EQ(xs[0] > xs[1] ? xs[0] - xs[1] : xs[1] - xs[0], 1000 * kWhole);

    // The pieces spin and are always drawn; the parent waits.
    const u16 yaw = pieces[0]->rotation[1];
    frames(1);
    // The cast back to u16 keeps the difference right when the angle wraps past 0xFFFF.
    EXPECT_EQ(u16(pieces[0]->rotation[1] - yaw), 0xC00);
    EXPECT_EQ(pieces[0]->isNear, 1);
    EXPECT_EQ(parent->subState, 0u);

    touch(pieces[0]);
    frames(1);
    EXPECT_EQ(parent->count, 1);
    EXPECT_EQ(*player_coin_count(0), 1);
    EXPECT_EQ(*game_player_health(0), 256);
    EXPECT_EQ(parent->subState, 0u) << "one piece is still out";
    touch(pieces[1]);
    // Two frames, so that the parent gets a step after its count has reached 0, even if it runs
    // before the piece within a frame.
    frames(2);
    EXPECT_EQ(parent->count, 0);
    EXPECT_EQ(*player_coin_count(0), 2);
    EXPECT_EQ(*game_player_health(0), 512);
    EXPECT_EQ(parent->subState, 1u) << "popped out";
    EXPECT_EQ(parent->isNear, 1);
    EXPECT_TRUE(parent->cylinder.mask & 0x8000);

    // Out and fleeing a player close by: its touch gives a life and the logo.
    the_player()->position = {1000 * kWhole, 250 * kWhole, 2000 * kWhole};
    frames(40);
    ASSERT_EQ(parent->subState, 2u);
    const int logos = made_count(331);
    touch(parent);
    frames(1);
    EXPECT_EQ(pending_level().lives, 4);
    EXPECT_EQ(made_count(331), logos + 1);
    EXPECT_TRUE(all(276).empty());
}

// The flag is worked out anew as the mushroom steps and not latched: it goes to 1 with the player
// at 2000 and back to 0 at 5000. The cylinder's 0x8000 bit is there once the player has come near.
TEST_F(Mushrooms, ATypeZeroMushroomIsDrawnOnlyWithAPlayerWithin3000) {
    da1up_c* m = spawn(276, 0);
    ASSERT_NE(m, nullptr);
    frames(2);
    EXPECT_EQ(m->isNear, 0);
    the_player()->position = {0, 0, 2000 * kWhole};
    frames(1);
    EXPECT_EQ(m->isNear, 1);
    EXPECT_TRUE(m->cylinder.mask & 0x8000);
    far_player();
    frames(1);
    EXPECT_EQ(m->isNear, 0);
}

// Spawn's frame plus 40 passes frame 37, and 300 more make 341, about 4 frames into the last stage
// (37 + 300 = 337). Another 25 stop just short of its frame 30, the next 10 fall in the blink, and
// 40 more run past frame 70.
TEST_F(Mushrooms, TheEmergingMushroomWandersAfterFrame37AndVanishesAfter300) {
    da1up_c* m = spawn(276, 0);
    ASSERT_NE(m, nullptr);
    const u32 serial = m->serialId;
    frames(40);
    ASSERT_EQ(m->subState, 1u);
    EXPECT_FALSE(m->actorFlags & 1);
    frames(300);
    ASSERT_EQ(m->subState, 2u);
    frames(25);
    EXPECT_EQ(m->visible, 1) << "no blink before frame 30";
    int shown = 0, hidden = 0;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        (m->visible ? shown : hidden) += 1;
    }
    EXPECT_GT(hidden, 2) << "blinks from frame 30";
    EXPECT_GT(shown, 2);
    frames(40);
    EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr) << "gone at frame 70";
}

// The same parameter is given to both actor ids, so the id alone decides the reward: 276 adds a
// life (3 to 4) and makes the logo, 277 starts the giant form and leaves the lives at 4.
TEST_F(Mushrooms, TheCollections) {
    da1up_c* one = spawn(276, 3);
    ASSERT_NE(one, nullptr);
    touch(one);
    frames(1);
    EXPECT_EQ(pending_level().lives, 4);
    EXPECT_EQ(made_count(331), 1);
    EXPECT_EQ(the_player()->mGiantForm, 0) << "the 1-up is no mega mushroom";

    da1up_c* mega = spawn(277, 3);
    ASSERT_NE(mega, nullptr);
    touch(mega);
    frames(1);
    // The mega mushroom makes its collector giant for the form's time.
    EXPECT_EQ(the_player()->mGiantForm, 1);
    EXPECT_EQ(the_player()->mMegaTimer, 600) << "ten seconds";
    EXPECT_EQ(pending_level().lives, 4);
    EXPECT_TRUE(all(277).empty());
}

}  // namespace

namespace {

TEST_F(Mushrooms, TheRiseClimbs5AFrameTo100ThenEmergesAsType0) {
    da1up_c* m = spawn(276, 10, {0, 300 * kWhole, 0});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->isNear, 1) << "drawn while it rises";
    const fx32 y = m->position.y;
    frames(3);
    EXPECT_EQ(m->position.y - y, 15 * kWhole);
    EXPECT_EQ(m->type, 10u);
    frames(40);
    EXPECT_EQ(m->type, 0u);
    // At 5 a frame the climb of 100 takes about 20 frames. Some 44 have run by now, so a count
    // below 40 shows that it was restarted when the type changed.
    EXPECT_LT(m->frames, 40) << "type 0 starts its own count";
}

TEST_F(Mushrooms, APlayerWithin1000StartsTheWaitingTypes) {
    struct Case {
        u32 type;
        fx32 player_z;
        u32 sub;
        fx32 gravity;
    };
    const Case cases[] = {
        {2, 900, 1, -0x4000}, {2, 1100, 0, -0x2000},
        {4, 900, 1, -0x2000}, {4, 1100, 0, -0x2000},
    };
    for (const Case& c : cases) {
        da1up_c* m = spawn(276, c.type, {0, 0, 0});
        ASSERT_NE(m, nullptr);
        // Placed after the spawn and at the mushroom's own height, so the z distance alone
        // decides. 900 and 1100 lie on either side of the limit of 1000.
        the_player()->position = {0, m->position.y, c.player_z * kWhole};
        frames(1);
        EXPECT_EQ(m->subState, c.sub) << c.type << " at " << c.player_z;
        EXPECT_EQ(m->gravity, c.gravity) << c.type << " at " << c.player_z;
        if (c.type == 4 && c.sub == 1) EXPECT_GT(m->velocity.y, 0) << "it jumps";
        m->MarkForDestruction();
        // Moved away again before the next spawn, so the creation frame of the next mushroom does
        // not already find a player close by.
        far_player();
        frames(1);
    }
}

// No frame is stepped after the calls, so life, coin, count and removal have to happen inside
// OnTurnIntoEgg itself.
TEST_F(Mushrooms, EatenByTheDinosaurItGivesWhatATouchGives) {
    da1up_c* one = spawn(276, 3);
    ASSERT_NE(one, nullptr);
    s32 answer = -1;
    enemy_world::on_low_stack([&] { answer = one->OnTurnIntoEgg(the_player()); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(pending_level().lives, 4);
    EXPECT_TRUE(one->shouldBeKilled);

    // A piece counts its parent down and gives its coin.
    da1up_c* parent = spawn(276, 0x15);
    da1up_c* piece = spawn(276, 11);
    ASSERT_TRUE(parent && piece);
    enemy_world::on_low_stack([&] { piece->OnTurnIntoEgg(the_player()); });
    EXPECT_EQ(parent->count, 0);
    EXPECT_EQ(*player_coin_count(0), 1);
    EXPECT_EQ(pending_level().lives, 4) << "a piece gives no life";
}

}  // namespace
