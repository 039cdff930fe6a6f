// The wing feather, created through the registry's row (the hosting unit it
// shares with the NUMBER) and stepped by the frame on the synthetic floor: it
// goes at once near a player of another character, drifts down swinging,
// gives the first character's player its flag on a touch, and blinks out on
// the ground. The feather trigger's armed collect is taken by the feather's
// own frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diag/probes/adventure_probes.h"
#include "hal/cartridge/load_file.h"
#include "platform/env.h"
#include "src/actors/common/number.h"
#include "src/actors/common/wing_feather.h"
#include "src/framework/process_list.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using enemy_world::kWhole;

// The one model handle all the feathers of a test share. Its reference count shows whether a
// feather that has gone also let go of its file.
SharedFilePtr g_file;
// Each value passed to player_flag_set, in call order, so a test sees both that the flag was given
// and how many times.
std::vector<bool> g_flags;

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

// Stands a player 1000 units along z from the spot above which the feathers spawn, and puts it
// both in the actor list and in seat 0. The globals it changes are put back in TearDown, because
// they outlast the fixture.
struct Feathers : enemy_world::World {
    void SetUp() override {
        World::SetUp();
        enemy_world::register_floor();
        actor_run_all() = 1;
        enemy_world::real_feathers() = true;
        // Assigned anew for each test, so a count left by an earlier test cannot leak into this
        // one.
        g_file = {enemy_world::cart_file_id("obj/other.bmd"), 0, 0, nullptr};
        file.bind("wing_feather.model_file", &g_file, sizeof g_file);
        g_flags.clear();
        enemy_world::list_player(the_player(), 0x7700);
        game_player_count_set(1);
        enemy_world::player_seat(0) = the_player();
        the_player()->position = {0, 0, 1000 * kWhole};
    }
    void TearDown() override {
        enemy_world::on_low_stack([] {
            // The player record is passed over because it is static storage that no spawn created.
            // The walk reads the next actor from one already marked, so it relies on marking
            // leaving the actor in the list until the frame below.
            for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
                if (a != the_player()) a->MarkForDestruction();
            frames(1);
        });
        collider_list_head() = nullptr;
        actor_world::release_all(&g_file);
        collision_world_reset_for_tests();
        closest_player_cache() = {};
        actor_run_all() = 0;
        game_level_words().versus_mode = 0;
        file.clear();
        World::TearDown();
    }
    // A feather spawned (its first frame not yet run); its serial id.
    static u32 spawn(Vec3 at) {
        // Static, so the pointer given to Spawn does not refer to a stack local. The function
        // returns the serial id, or 0 when nothing was spawned, because a feather may vanish in
        // its first frame and a pointer would then be stale.
        static Vec3 position;
        position = at;
        u32 serial = 0;
        enemy_world::on_low_stack([&] {
            auto* a = static_cast<dActor_c*>(Actor::Spawn(kProfileWingFeather, 0, &position, nullptr, 0, 0xFFFF));
            if (a) serial = a->serialId;
        });
        return serial;
    }
    // Null once no actor has this id. The cast is unchecked, so pass only serials that spawn
    // returned.
    static WingFeather* feather(u32 serial) { return static_cast<WingFeather*>(dActor_c::FindWithUniqueId(serial)); }
    // Steps whole frames and empties the cylinder and shadow lists after each one, so entries
    // added in one frame are not still linked in the next.
    static void frames(int n) {
        enemy_world::on_low_stack([n] {
            for (int i = 0; i < n; ++i) {
                ProcessManager::StepFrame();
                // The frame's draw pass takes the shadows and the hit pass
                // the cylinders (this world has neither).
                collider_list_head() = nullptr;
                List_UnlinkAll();
            }
        });
    }
    // A marked or dying actor can still be found by its id, so being found is not enough: both
    // signs of its end count as gone.
    static bool alive(u32 serial) {
        dActor_c* a = dActor_c::FindWithUniqueId(serial);
        return a && !a->shouldBeKilled && a->state != kProcessDying;
    }
    TestGameData file;
};

}  // namespace

// Stands outside the unnamed namespace to have external linkage, so that the feather's call
// reaches it. It notes the value and ignores which player was meant.
void player_flag_set(void*, bool on) { g_flags.push_back(on); }

namespace {

TEST_F(Feathers, AFeatherNearAPlayerOfAnotherCharacterVanishesAtOnce) {
    struct Case {
        u32 character;
        bool versus;
        bool stays;
    };
    // Character 0 keeps the feather and 1 to 3 lose it, but in versus even character 2 keeps it.
    // The player is about 1044 units away (300 up, 1000 along z), and that still counts as near.
    const Case cases[] = {{0, false, true}, {1, false, false}, {2, false, false}, {3, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        the_player()->param = c.character;
        game_level_words().versus_mode = c.versus ? 1 : 0;
        const u32 serial = spawn({0, 300 * kWhole, 0});
        ASSERT_NE(serial, 0u);
        frames(2);
        EXPECT_EQ(alive(serial), c.stays) << "character " << c.character << (c.versus ? " in versus" : "");
        // Only a surviving feather needs marking. The frames that follow let its removal finish
        // before the file count is read, so each case starts with no feather left.
        if (WingFeather* f = feather(serial)) f->MarkForDestruction();
        frames(3);
        EXPECT_EQ(g_file.ref_count, 0) << "the file is given back";
    }
}

// In units of 4096 the cylinder is 110 wide in radius and 110 high, the pull is about a tenth of a
// unit and the fall limit is 40.
TEST_F(Feathers, ItStartsAcrossTheViewAndDriftsDownSwinging) {
    const u32 serial = spawn({0, 300 * kWhole, 0});
    frames(1);
    WingFeather* f = feather(serial);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cylinder.radius, 0x6E000);
    EXPECT_EQ(f->cylinder.height, 0x6E000);
    EXPECT_EQ(f->cylinder.kind, 0x100002u);
    EXPECT_EQ(f->gravity, -409);
    EXPECT_EQ(f->terminalVelocity, -0x28000);
    EXPECT_EQ(f->lifetime, 180);
    EXPECT_EQ(f->swingPhase, 1024) << "one frame in the air";
    const fx32 y = f->position.y;
    int swings = 0;
    fx32 last = f->horzSpeed;
    enemy_world::on_low_stack([&] {
        for (int i = 0; i < 60; ++i) {
            frames(1);
            // A swing is a change of sign of the horizontal speed between two frames, with zero
            // counted as not positive. Two changes within 60 frames mean it went one way, back,
            // and turned again.
            if ((f->horzSpeed > 0) != (last > 0)) ++swings;
            last = f->horzSpeed;
        }
    });
    EXPECT_LT(f->position.y, y) << "it drifts down";
    EXPECT_GE(swings, 2) << "its speed swings back and forth";
    EXPECT_LE(f->swingAmplitude, 0x10000);
    EXPECT_GT(f->swingAmplitude, 0);
}

TEST_F(Feathers, ATouchGivesThePlayerItsFlagAndTheFeatherGoes) {
    const u32 serial = spawn({0, 300 * kWhole, 0});
    frames(1);
    WingFeather* f = feather(serial);
    ASSERT_NE(f, nullptr);
    // This world has no hit pass, so the touch is written into the cylinder by hand: the flag and
    // the toucher's serial id, which the feather's next frame reads.
    f->cylinder.hitFlags = 0x400000;
    f->cylinder.hitOwnerId = the_player()->serialId;
    frames(1);
    EXPECT_EQ(g_flags, std::vector<bool>{true});
    EXPECT_FALSE(alive(serial));
}

TEST_F(Feathers, TheFeatherTriggerArmsTheCollectThatTheFeatherTakes) {
    const u32 serial = spawn({0, 300 * kWhole, 0});
    frames(1);
    WingFeather* f = feather(serial);
    ASSERT_NE(f, nullptr);
    // Names the one frame on which the probe acts: the call for frame 6 must leave the owner id at
    // 0, and the call for frame 7 fills it in.
    env_set("VORNAX_FEATHER_TRIGGER", "7");
    // The probe finds the player on the behaviour list, where the game's player
    // process stands; this world's player is listed there only while it runs.
    Player* p = the_player();
    p->nodeA.owner = p;
    ProcessList::Append(process_list_behaviour(), &p->nodeA);
    testing::internal::CaptureStderr();
    probe_feather_trigger(6);
    EXPECT_EQ(u32(f->cylinder.hitOwnerId), 0u) << "not on an unlisted frame";
    probe_feather_trigger(7);
    const std::string text = testing::internal::GetCapturedStderr();
    // Taken off the list before the next frame is stepped, because the record is a zeroed block
    // and not a process that was ever created.
    ProcessList::Remove(process_list_behaviour(), &p->nodeA);
    env_unset("VORNAX_FEATHER_TRIGGER");
    char want[200];
    std::snprintf(want, sizeof want,
                  "  [feathertrig] f7 armed the collect: feather %p +0x148 = player uid 0x7700; WingFeather::Behavior "
                  "runs the real InitWingFeathers this frame\n",
                  static_cast<void*>(f));
    // The capture spans both probe calls, so an exact match also shows that the unlisted frame
    // printed nothing.
    EXPECT_EQ(text, want);
    EXPECT_EQ(u32(f->cylinder.hitOwnerId), 0x7700u);
    frames(1);
    EXPECT_EQ(g_flags, std::vector<bool>{true}) << "the feather's frame gave the player its flag";
    EXPECT_FALSE(alive(serial));
}

TEST_F(Feathers, OnTheGroundItSettlesAndBlinksOutAfterItsLife) {
    // Only 20 units above the floor, over the plain ground between the sand and the lava, so it
    // lands early in its life.
    const u32 serial = spawn({0, 20 * kWhole, 0});
    frames(1);
    WingFeather* f = feather(serial);
    ASSERT_NE(f, nullptr);
    std::vector<int> hidden;
    int frame = 0;
    enemy_world::on_low_stack([&] {
        // The limit of 400 frames, well over the life of 180, ends the loop if the feather never
        // goes. The pointer is read only after alive has answered for that frame, since it is
        // stale once the feather is gone.
        for (; frame < 400 && alive(serial); ++frame) {
            frames(1);
            if (alive(serial) && !f->IsDrawn()) hidden.push_back(f->lifetime);
        }
    });
    EXPECT_FALSE(alive(serial));
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(hidden.front(), 43);
    EXPECT_EQ(hidden.back(), 1);
    // Hidden at 43 first and at 1 last, with 22 entries, fits every second value of the life: (43
    // - 1) / 2 + 1 = 22. The feather blinks and does not simply stay hidden.
    EXPECT_EQ(hidden.size(), 22u);
}

}  // namespace
