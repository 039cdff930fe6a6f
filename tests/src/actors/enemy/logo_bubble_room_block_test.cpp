// The one-up logo, the air bubble, the change room and the pushable block,
// created through the registry's own rows and stepped by the frame: the logo's
// frame by its parameter, a bubble over a water surface pops at once, the
// change room's two sides and its bounds, and a block pushed toward a ledge
// stays put.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/small_objects.h"
#include "src/collision/bgw.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include "tests/src/actors/enemy/course_scene.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using enemy_world::kWhole;

// The pushable block's model and mesh handles, bound under its keys.
SharedFilePtr g_block_handles[2];

// Static storage starts zeroed and no constructor runs here. The same bytes serve all the tests in
// this file, so each test writes the player fields its checks depend on.
alignas(16) u8 g_small_player[sizeof(Player)];
Player* player() { return reinterpret_cast<Player*>(g_small_player); }

// A water surface at y = 0 (attribute 1 of its table has flag 0x20).
const KclFile* water_scene() {
    // Built on the first call and reused afterwards. The bytes are first made in an ordinary
    // vector, then copied into low memory and relocated there, so it is the low copy that callers
    // get.
    static const KclFile* f = [] {
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {-500, 0, -500}, b[3] = {-500, 0, 500}, c[3] = {500, 0, 500}, d[3] = {500, 0, -500};
        kcl_fixture::quad(&t, a, b, c, d, 1);
        kcl_fixture::Options o;
        // The cube starts at -1024 on each axis and is 2^11 = 2048 long, so it spans -1024 to 1024
        // and holds the whole quad, whose corners lie at 500 either side of zero.
        o.origin[0] = o.origin[1] = o.origin[2] = -1024;
        o.size_log2 = 11;
        o.top_shift = 8;
        const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}
const ClpsTable* water_clps() {
    static ClpsTable* t = [] {
        // Room for an 8-byte header and two 8-byte entries, 24 bytes in all. The count and entry
        // size written below must agree with this.
        auto* table = static_cast<ClpsTable*>(low_map(8 + 8 * 2));
        std::memcpy(table->magic, "CLPS", 4);
        table->entrySize = 8;
        table->entryCount = 2;
        table->entries[0] = {0, 0xFF};
        // The quad was built with attribute 1, so this is the entry it selects. Entry 0 has no
        // flags.
        table->entries[1] = {0x20, 0xFF};
        return table;
    }();
    return t;
}

// Each test gets an empty collision world, fresh block handles and one listed player. Tests add
// their own ground with level(), create actors with spawn() and then advance them with
// step_frame().
struct LogoBubbleRoomBlock : enemy_world::World {
    TestGameData data;
    void SetUp() override {
        course_scene::clear_colliders();
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        // Both handles are written anew for each test, with a null pointer and zero fields,
        // because TearDown releases them.
        g_block_handles[0] = {enemy_world::cart_file_id("obj/other.bmd"), 0, 0, nullptr};
        g_block_handles[1] = {enemy_world::cart_file_id("obj/block.kcl"), 0, 0, nullptr};
        data.bind("pushblock.model_file", &g_block_handles[0], sizeof(SharedFilePtr))
            .bind("pushblock.collision_file", &g_block_handles[1], sizeof(SharedFilePtr));
        enemy_world::list_player(player(), 0x7600);
        enemy_world::player_seat(0) = player();
        game_player_count_set(1);
    }
    void TearDown() override {
        // The handles are released while their keys are still bound; the bindings go afterwards.
        for (SharedFilePtr& h : g_block_handles)
            actor_world::release_all(&h);
        data.clear();
        collision_world_reset_for_tests();
        // Cleared so that a closest-player result from this test cannot carry over into the next
        // one.
        closest_player_cache() = {};
        actor_run_all() = 0;
        course_scene::leave_lists();
        World::TearDown();
    }
    // The mesh stays registered until the collision world is reset. A failed ASSERT here returns
    // only from this helper, so the calling test carries on.
    static void level(const KclFile* file, const ClpsTable* clps) {
        auto* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(mesh, file, clps);
        ASSERT_EQ(dBgW::Register(mesh, nullptr), 1u);
    }
    // Creates an actor and runs one frame. The result is null both when creation fails and when
    // the actor is gone after that frame.
    static dActor_c* spawn(u16 id, u32 param, Vec3 at, const u16* angles = nullptr) {
        static Vec3 position;
        position = at;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, -1, 0xFFFF));
        if (!a) return nullptr;
        // Saved before the step because the actor may not survive it; the lookup by serial then
        // avoids touching the old pointer.
        const u32 serial = a->serialId;
        course_scene::step_frame();
        return dActor_c::FindWithUniqueId(serial);
    }
};

TEST_F(LogoBubbleRoomBlock, TheLogoShowsTheChainCountsFrame) {
    struct Case {
        u32 param;
        u32 frame;
    };
    // The expected frame is param - 1 held within 0 to 7: 1 gives 0 and 8 gives 7, while 9 and 200
    // stop at 7 and 0 stops at 0.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{8, 7}, Case{9, 7}, Case{200, 7}, Case{0, 0}}) {
        SCOPED_TRACE(c.param);
        enemy_world::on_low_stack([&] {
            auto* logo = static_cast<OneUpLogo*>(spawn(kProfileOneUpLogo, c.param, {0, 0, 0}));
            ASSERT_NE(logo, nullptr);
            // The animation frame has 12 fraction bits, so the shift leaves the whole frame
            // number.
            EXPECT_EQ(u32(logo->sequence.anim.frame >> 12), c.frame);
            // Removes this logo before the next case creates its own.
            logo->MarkForDestruction();
            course_scene::step_frame();
        });
    }
}

TEST_F(LogoBubbleRoomBlock, TheLogoHopsBouncesOnceAndIsGoneAtItsSecondLanding) {
    enemy_world::on_low_stack([&] {
        auto* logo = static_cast<OneUpLogo*>(spawn(kProfileOneUpLogo, 1, {0, 0, 0}));
        ASSERT_NE(logo, nullptr);
        const u32 serial = logo->serialId;
        int frames = 0;
        // The limit of 100 keeps a logo that never bounces from hanging the test; the checks below
        // then judge the state it reached.
        while (!logo->bounced && frames < 100) {
            course_scene::step_frame();
            ++frames;
        }
        EXPECT_EQ(logo->position.y, logo->homePos.y);
        // Positive means it is rising again from its home height, at 15 times 0x1000.
        EXPECT_EQ(logo->velocity.y, 0xF000);
        // From here the logo may vanish on any step, so only its serial is used.
        for (int i = 0; i < 40 && dActor_c::FindWithUniqueId(serial); ++i) course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    });
}

TEST_F(LogoBubbleRoomBlock, ABubbleOverAWaterSurfacePopsAtOnceElsewhereItStays) {
    enemy_world::on_low_stack([&] {
        level(course_scene::floor_and_wall(), nullptr);
        // Over the dry floor: it stays.
        dActor_c* dry = spawn(kProfileBubble, 0, {-1500 * kWhole, 100 * kWhole, -1500 * kWhole});
        ASSERT_NE(dry, nullptr);
        for (int i = 0; i < 10; ++i) course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(dry->serialId), dry);
        // Being found is not enough, since the actor could already be flagged for removal.
        EXPECT_FALSE(dry->shouldBeKilled);
        // Over the water: gone after its first frame.
        collision_world_reset_for_tests();
        level(water_scene(), water_clps());
        static Vec3 at;
        at = {0, 100 * kWhole, 0};
        // Created directly, because spawn() steps a frame and would return null for a bubble that
        // popped, just as for one that was never created.
        auto* wet = static_cast<dActor_c*>(Actor::Spawn(kProfileBubble, 0, &at, nullptr, -1, 0xFFFF));
        ASSERT_NE(wet, nullptr);
        const u32 serial = wet->serialId;
        course_scene::step_frame();
        course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    });
}

TEST_F(LogoBubbleRoomBlock, TheChangeRoomGivesThePlayerTheAreaOfTheSideItIsOn) {
    enemy_world::on_low_stack([&] {
        const u16 angles[3] = {3, 0, 5};  // the z < 0 side is area 3, the other area 5
        ASSERT_NE(spawn(kProfileChangeRoom, 0, {0, 0, 0}, angles), nullptr);  // 50 wide each way, 100 high
        struct Case {
            Vec3 at;
            s8 area;  // 9: unchanged
        };
        // The cases close in on the bounds: x = 49 is inside and 50 outside, y = -149 inside and
        // -150 outside, and z must be beyond 100 but short of 400.
        const Case cases[] = {
            {{0, 0, -200 * kWhole}, 3},          {{0, 0, 200 * kWhole}, 5},
            {{0, 0, 50 * kWhole}, 9},            {{0, 0, 100 * kWhole}, 9},  // 100.0 itself is outside
            {{0, 0, 400 * kWhole}, 9},           {{49 * kWhole, 0, 200 * kWhole}, 5},
            {{50 * kWhole, 0, 200 * kWhole}, 9}, {{0, -150 * kWhole, 200 * kWhole}, 9},
            {{0, -149 * kWhole, 200 * kWhole}, 5}, {{0, 100 * kWhole, 200 * kWhole}, 9},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.at.x / kWhole << "," << c.at.y / kWhole << "," << c.at.z / kWhole);
            // Neither side uses area 9, so a 9 afterwards proves nothing was written. Both copies
            // are reset for each case so that an earlier result cannot pass for a new one.
            player()->area = 9;
            SetCurrentArea(9);
            player()->position = c.at;
            course_scene::step_frame();
            EXPECT_EQ(player()->area, c.area);
            EXPECT_EQ(stage_words().currentArea, c.area) << "the gate's area becomes the level's current area";
        }
    });
}

TEST_F(LogoBubbleRoomBlock, ABlockPushedTowardALedgeStaysPutAndMovesOnItsOwnFloor) {
    enemy_world::on_low_stack([&] {
        level(course_scene::floor_and_wall(), nullptr);
        auto* b = static_cast<daObjPushblock_c*>(spawn(kProfilePushblock, 0, {1900 * kWhole, 0, 0}));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->floorY, 0);
        struct Case {
            u16 yaw;
            bool moves;
        };
        // Yaw 0x4000 is a quarter turn and faces +x, toward the ledge; 0xC000 faces -x, back over
        // the floor. The blocked push goes first, so it is tried from the starting place near the
        // edge.
        for (const Case c : {Case{0x4000, false}, Case{0xC000, true}}) {
            SCOPED_TRACE(c.yaw);
            const Vec3 before = b->position;
            player()->rotation[1] = c.yaw;
            player()->param = 0;
            // The slot call delivers the push, and the position is compared after the following
            // frame.
            slot_call<slot::OnPushed>(static_cast<dActor_c*>(b), player());
            course_scene::step_frame();
            if (c.moves) EXPECT_EQ(b->position.x, before.x - 0x4000);
            else EXPECT_EQ(b->position.x, before.x);
            EXPECT_EQ(b->horzSpeed, 0);  // cleared every frame
        }
    });
}

// The giant knocks the block away: it tumbles 30 frames (turning by 6144 a
// frame), a second hit keeps its count, and then it breaks and is gone.
TEST_F(LogoBubbleRoomBlock, TheGiantKnocksTheBlockAwayAndItBreaksAfterItsTumble) {
    enemy_world::on_low_stack([&] {
        level(course_scene::floor_and_wall(), nullptr);
        auto* b = static_cast<daObjPushblock_c*>(spawn(kProfilePushblock, 0, {1900 * kWhole, 0, 0}));
        ASSERT_NE(b, nullptr);
        const u32 serial = b->serialId;
        // The giant stands 100 units to the -x side of the block, so away from it is +x, angle
        // 0x4000.
        player()->position = {1800 * kWhole, 0, 0};
        EXPECT_EQ(slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(b), player()), 0);
        EXPECT_EQ(b->tumble, 1);
        EXPECT_EQ(b->tumbleCountdown, 30);
        EXPECT_EQ(b->motionAngle[1], 0x4000) << "away from the giant, along +x";
        const u16 pitch = b->rotation[0];
        // Covers 29 of the 30 frames, in all of which the block must still exist.
        for (int frame = 1; frame < 30; ++frame) {
            course_scene::step_frame();
            ASSERT_NE(dActor_c::FindWithUniqueId(serial), nullptr) << "frame " << frame;
            // The cast matters because angles wrap at 65536: from pitch 0, frame 11 gives 67584,
            // which becomes 2048.
            EXPECT_EQ(b->rotation[0], u16(pitch + frame * 6144));
            if (frame == 10) {
                slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(b), player());
                // Ten of the 30 frames are used up, leaving 20; a restarted count would read 30.
                EXPECT_EQ(b->tumbleCountdown, 20) << "a second hit keeps the count";
            }
        }
        // The first step is the 30th frame of the tumble and the second lets the removal finish.
        // The block is then looked up by serial, as its pointer may no longer be valid.
        course_scene::step_frame();
        course_scene::step_frame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr) << "broken at the end of its tumble";
    });
}

}  // namespace
