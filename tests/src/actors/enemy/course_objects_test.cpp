// The seaweed, the mega-mushroom tags, the ski lift and the mountain's rolling
// log, created through the registry and stepped by the frame: the tags' pair
// and stump rules and the mushroom they let out, the lift that waits for a
// rider, rides an open path and survives paths that are too short, the log
// that settles and stops at its rest point, and the release of the scene's
// loaded-model list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/preset_tables.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/mega_mushroom_tag.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/actors/common/rolling_log.h"
#include "src/actors/common/seaweed.h"
#include "src/actors/courses/fall_block.h"
#include "src/actors/common/ski_lift.h"
#include "src/collision/bgw.h"
#include "src/framework/bg_actor.h"
#include "src/framework/factories.h"
#include "hosting/seats/slots.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "tests/support/registered_class.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using enemy_world::kWhole;
using enemy_world::made;
using enemy_world::made_count;

// ---- Synthetic level paths ----

// Nodes in whole units; path 0 open with three points along x, path 1 one
// point, path 2 closed with three points.
const s16 g_nodes[] = {0, 0, 0, 100, 0, 0, 200, 0, 0, 50, 0, 50, 0, 0, 0, 100, 0, 0, 100, 0, 100};
// Each record begins with its first node and its node count: 3 + 1 + 3 = 7 nodes, so path 1 starts
// at node 3 and path 2 at node 4. The 0x80 in the last field is what sets the closed path apart.
const PathRecord g_paths[] = {{0, 3, 0, 0, 0}, {3, 1, 0, 0, 0}, {4, 3, 0, 0, 0x80}};

// ---- The files the objects take ----

// The lift's files are its own references of files 1715 and 1716, which the
// file table turns into the world's model and mesh; the log's file record,
// its leash and the seaweed's model are the game data's, bound under their
// keys.
u16 g_handles[1717];
SharedFilePtr g_log_model, g_log_kcl, g_seaweed_model;
// The mushrooms' model file records (276, 277, the pieces'), as the game's
// data binds them.
SharedFilePtr g_course_mushrooms[3];
// Groups the log's model and mesh records. The falling block's set-up and clean-up use the same
// group, so both classes count on the same two records.
BgActorFiles g_log_files;
// SetUp binds this by address but doesn't assign it, so a case that changes the leash has to put
// 200.0 back itself.
s32 g_leash = 200 * kWhole;
// The lift's records belong to its class, so the tests reach them through ski_lift_files() to read
// their counts and release them.
SharedFilePtr* lift_model() { return ski_lift_files()->model.get(); }
SharedFilePtr* lift_kcl() { return ski_lift_files()->kcl.get(); }

// The stumps' links: {stump, tag}.
struct Link {
    dActor_c* stump;
    dActor_c* tag;
};
// Filled by stump_link_trigger_tag in the order the links are made, and emptied by SetUp. That
// function stands outside the anonymous namespace so that the tags' code can link to it.
std::vector<Link>& links() {
    static std::vector<Link> list;
    return list;
}

// The stump is a plain counted actor.
ActorSeat& stump_seat() {
    static ActorSeat seat{};
    return seat;
}
// The stump's row hands this filler and stump_create to the registry together; both work on the
// one table in stump_seat().
void seat_stump() { dactor_seat_defaults(stump_seat()); }
fBase_c* stump_create() { return FrameworkFactory<EnemyRecord744, &stump_seat>(); }

// A course's falling block as its hosting unit makes it: the class's table
// with the course's set-up and clean-up in slots 0 and 3 (here the log's file
// record), the stepped setter as the mesh's touch callback, the ground 100.0
// below, the start timer.
constexpr u16 kProfileFallBlock = 45;
constexpr fx32 kFallBlockGround = 100 * kWhole;
// Returns 0 before writing any of the block's own fields when the collision can't be set up. Home
// is copied from the spawn position and the ground is derived from it: a block spawned at height
// 500.0 gets its ground at 400.0.
s32 fall_block_setup(daObjFallBlock_c* b) {
    if (!dBgActor_c::InitCollisionFromFile(b, &g_log_files, 0)) return 0;
    b->mesh.SetTouchCallback(&touch_entry<&daObjFallBlock_c::OnStep>);
    b->home = b->position;
    b->groundHeight = b->position.y - kFallBlockGround;
    b->gravity = -4 * kWhole;
    b->terminalVelocity = -200 * kWhole;
    b->timer = kFallBlockStartTimer;
    b->far = 1;
    b->waitingForStar = b->profileId == kFallBlockStarWaiter;
    // Its view test runs every frame; in view until a case puts it beyond.
    b->actorFlags |= kActorNoDrawFar;
    // The largest s32, so no distance the view test finds can exceed it. out_of_view later swaps
    // in the smallest one.
    b->clipFarDist = 0x7FFFFFFF;
    return 1;
}
// The view test's far distance below every answer: the block is beyond view.
void out_of_view(daObjFallBlock_c* b) { b->clipFarDist = -0x7FFFFFFF - 1; }
// Has to name the same file record as fall_block_setup, or the mesh taken there would not be the
// one given back.
s32 fall_block_cleanup(daObjFallBlock_c* b) { return dBgActor_c::ReleaseCollision(b, &g_log_files); }
BgActorSeat& course_fall_block_seat() {
    static BgActorSeat seat{};
    return seat;
}
// The whole class table is copied first and the two course slots are put in afterwards. The other
// way round, the copy would overwrite them.
void seat_course_fall_block() {
    course_fall_block_seat() = fall_block_replacement_table();
    course_fall_block_seat().put<slot::InitResources>(entry<slot::InitResources, &fall_block_setup>);
    course_fall_block_seat().put<slot::CleanupResources>(entry<slot::CleanupResources, &fall_block_cleanup>);
}
// Makes the block by hand: memory, zeroes, the base constructor, then the course's table. The
// zeroing comes before Construct so that what the constructor writes is kept. Returns null when
// there is no memory for the block.
fBase_c* fall_block_create() {
    void* block = Memory::operator_new(sizeof(daObjFallBlock_c));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(daObjFallBlock_c));
    dBgActor_c* base = dBgActor_c::Construct(static_cast<dBgActor_c*>(block));
    seat_bind(base, course_fall_block_seat());
    return base;
}

SpawnInfo g_info[7];

// The trigger tag's row has no seat filler because it uses the same daObjKinokoTag_c_row unit as
// the create tag, whose row already fills that seat. The row with id 0 and null pointers closes
// the table.
const ActorClassRow* course_rows() {
    static ActorClassRow table[] = {
        {kProfileStump, "TEST_STUMP", &g_info[0], &stump_create, &seat_stump},
        {kProfileMushroomCreateTag, "MEGA_MUSHROOM_CREATE_TAG", &g_info[1], unit_factory<daObjKinokoTag_c_row>(),
         &unit_seat<daObjKinokoTag_c_row>},
        {kProfileMushroomTriggerTag, "MEGA_MUSHROOM_TAG", &g_info[2], unit_factory<daObjKinokoTag_c_row>(), nullptr},
        {kProfileSkiLift, "SKI_LIFT", &g_info[3], unit_factory<SkiLift_row>(), &unit_seat<SkiLift_row>},
        {kProfileRollingLogMtn, "ROLLING_LOG_MTN", &g_info[4], unit_factory<RollingLogMtn_row>(), &unit_seat<RollingLogMtn_row>},
        {kProfileSeaweed, "SEAWEED", &g_info[5], unit_factory<daObjWakame_c_row>(), &unit_seat<daObjWakame_c_row>},
        {kProfileFallBlock, "FALL_BLOCK_FRT", &g_info[6], &fall_block_create, &seat_course_fall_block},
        {0, "", nullptr, nullptr, nullptr},
    };
    // Covers the seven real rows and leaves out the closing one, which has no g_info entry. A new
    // class needs this bound and the size of g_info raised together.
    for (int i = 0; i < 7; ++i) {
        g_info[i].factory = nullptr;
        g_info[i].behaviorPriority = table[i].id;
    }
    return table;
}

// Raw storage that no constructor runs on here. Each test shares this one player, which SetUp
// lists, seats as player 0 and moves back to its distant place.
alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

// Adds to the enemy world what the course objects read: file records, bound game data, level paths
// and registry rows. SetUp replaces the global handle table with a larger one of its own, and
// TearDown gives everything back before the base world is taken down.
struct CourseObjects : enemy_world::World {
    TestGameData data;
    P32<u16> kept_table = nullptr;
    u32 kept_count = 0;
    void SetUp() override {
        World::SetUp();
        collision_world_reset_for_tests();
        actor_run_all() = 1;
        const u16 model = enemy_world::cart_file_id("obj/other.bmd"), kcl = enemy_world::cart_file_id("obj/block.kcl");
        for (SharedFilePtr* f : {&g_log_model, &g_seaweed_model}) *f = {model, 0, 0, nullptr};
        g_log_kcl = {kcl, 0, 0, nullptr};
        g_log_files = {&g_log_model, &g_log_kcl, nullptr};
        std::memset(g_handles, 0, sizeof g_handles);
        // The old table and its count are kept before the swap, since TearDown needs both to
        // restore them.
        kept_table = ov0_handle_table;
        kept_count = ov0_handle_table_count;
        // The world's handles stay named; the course's two join them.
        for (u32 i = 0; i < kept_count && i < sizeof g_handles / sizeof g_handles[0]; ++i) g_handles[i] = kept_table.get()[i];
        // These two are written after the copy, so a world handle with the same number can't
        // replace them. 1716 is the last index of the 1717 entries.
        g_handles[1715] = model;
        g_handles[1716] = kcl;
        ov0_handle_table = g_handles;
        ov0_handle_table_count = sizeof g_handles / sizeof g_handles[0];
        // The data is bound by address, so the objects are given these very globals and a test can
        // read the counts in them afterwards.
        data.bind("courses.rolling_log_mtn.files", &g_log_files, sizeof g_log_files)
            .bind("courses.rolling_log_mtn.leash", &g_leash, sizeof g_leash)
            .bind("seaweed.model_file", &g_seaweed_model, sizeof g_seaweed_model);
        // The mushrooms' model records fresh.
        for (SharedFilePtr& f : g_course_mushrooms) f = {model, 0, 0, nullptr};
        mushrooms.bind("one_up_mushroom.model_files", g_course_mushrooms);
        // The level's three paths, in the world's path table.
        enemy_world::Paths& paths = enemy_world::level_paths();
        // Cleared first because the records below are appended at paths.count; publish comes last,
        // once nodes and records are both in place.
        paths.clear();
        for (u32 i = 0; i < sizeof g_nodes / sizeof g_nodes[0]; ++i) paths.nodes[i] = g_nodes[i];
        // Three values make a node, so the 21 values give 7 nodes.
        paths.node_count = sizeof g_nodes / sizeof g_nodes[0] / 3;
        for (const PathRecord& r : g_paths) paths.records[paths.count++] = r;
        paths.publish();
        links().clear();
        // Whatever the install prints is captured and dropped, which keeps it out of the test
        // output.
        testing::internal::CaptureStdout();
        actor_registry_install_rows(course_rows());
        testing::internal::GetCapturedStdout();
        enemy_world::list_player(the_player(), 0x7200);
        enemy_world::player_seat(0) = the_player();
        // 3000.0 away along z, so the player is near none of the objects until a case moves it or
        // calls touch.
        the_player()->position = {0, 0, 3000 * kWhole};
    }
    void TearDown() override {
        // The files go back while this fixture's handle table and bindings are still in place. Of
        // the mushroom records only the second is released here, the one the tag tests see
        // counted.
        for (SharedFilePtr* f : {lift_model(), &g_log_model, &g_seaweed_model, lift_kcl(), &g_log_kcl,
                                 &g_course_mushrooms[1]})
            actor_world::release_all(f);
        mushrooms.clear();
        collision_world_reset_for_tests();
        actor_run_all() = 0;
        enemy_world::level_paths().clear();
        data.clear();
        // The kept table has to be back before World::TearDown runs, so that the world finds its
        // own handles again.
        ov0_handle_table = kept_table;
        ov0_handle_table_count = kept_count;
        World::TearDown();
    }
    TestGameData mushrooms;
    // An actor of the registry at a point, its InitResources run by the
    // frame's create pass; null when it was not created.
    static dActor_c* spawn(u16 id, u32 param, Vec3 at = {0, 0, 0}, u16 yaw = 0) {
        // Static, so the addresses handed to Actor::Spawn stay valid after this function returns.
        // Each spawn overwrites the values of the one before.
        static Vec3 position;
        static u16 rotation[3];
        position = at;
        rotation[0] = rotation[2] = 0;
        rotation[1] = yaw;
        auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, rotation, 0, 0xFFFF));
        if (!a) return nullptr;
        // The serial is read before the frame runs, because the actor may be gone afterwards.
        // Looking it up by serial then gives null instead of a pointer to freed memory.
        const u32 serial = a->serialId;
        ProcessManager::StepFrame();
        return dActor_c::FindWithUniqueId(serial);
    }
    // Either sign counts, since an actor asked to die may already have moved on to the dying state
    // by the time a test looks.
    static bool marked(const dActor_c* a) { return a->shouldBeKilled != 0 || a->state == kProcessDying; }
    // The lift's touch callback, as the collision world calls it.
    static void touch(dBgActor_c* a, dActor_c* who) { a->mesh.GetTouchCallback()(&a->mesh, a, who); }
};

}  // namespace

// ---- The build tables the objects read, synthetic ----

void stump_link_trigger_tag(dActor_c* stump, dActor_c* tag) { links().push_back({stump, tag}); }

namespace {

// ---- The mega-mushroom tags ----

TEST_F(CourseObjects, ATriggerWithoutACreateTagOfItsGroupRemovesItselfOnItsFirstFrame) {
    enemy_world::on_low_stack([&] {
        // The parameter is the group. With a create tag of group 4 present, the trigger of group 3
        // has to turn it down by its group and not merely for want of a tag.
        dActor_c* other = spawn(kProfileMushroomCreateTag, 4, {500 * kWhole, 0, 0});
        ASSERT_NE(other, nullptr);
        dActor_c* lone = spawn(kProfileMushroomTriggerTag, 3);
        ASSERT_NE(lone, nullptr);
        EXPECT_TRUE(marked(lone)) << "no create tag of group 3";
        EXPECT_FALSE(marked(other)) << "a create tag stays: a trigger of its group may come";
        // Kept because the pointer can't be used once the two frames below have taken the marked
        // trigger away.
        const u32 serial = lone->serialId;
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        dActor_c* paired = spawn(kProfileMushroomTriggerTag, 4);
        ASSERT_NE(paired, nullptr);
        EXPECT_FALSE(marked(paired));
        EXPECT_EQ(static_cast<daObjKinokoTag_c*>(paired)->partnerFound, 1);
    });
}

TEST_F(CourseObjects, OfTwoStumpsWithin150OnlyTheFirstIsLinked) {
    enemy_world::on_low_stack([&] {
        // The trigger will stand at the origin, so 160.0 is out of range while 100.0 and 120.0 are
        // within 150.0. The far stump is the oldest, so simply taking the first stump in the list
        // would fail.
        dActor_c* far = spawn(kProfileStump, 0, {160 * kWhole, 0, 0});
        dActor_c* first = spawn(kProfileStump, 0, {100 * kWhole, 0, 0});
        dActor_c* second = spawn(kProfileStump, 0, {0, 0, 120 * kWhole});
        ASSERT_TRUE(far && first && second);
        // Without a create tag of group 1 the trigger would remove itself. At 900.0 away it still
        // pairs, as the pair goes by group.
        ASSERT_NE(spawn(kProfileMushroomCreateTag, 1, {0, 0, 900 * kWhole}), nullptr);
        auto* trigger = static_cast<daObjKinokoTag_c*>(spawn(kProfileMushroomTriggerTag, 1));
        ASSERT_NE(trigger, nullptr);
        ASSERT_EQ(links().size(), 1u);
        EXPECT_EQ(links()[0].stump, first);
        EXPECT_EQ(links()[0].tag, trigger);
        EXPECT_EQ(trigger->linked, 1);
        EXPECT_EQ(trigger->stumpSearched, 1);
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(links().size(), 1u) << "the search runs once";
        // A trigger with no stump near is not linked.
        auto* alone = static_cast<daObjKinokoTag_c*>(spawn(kProfileMushroomTriggerTag, 1, {0, 0, 2000 * kWhole}));
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(alone->linked, 0);
        // Searched but not linked means that the trigger looked and found no stump in range, which
        // leaves it to fire on a touch.
        EXPECT_EQ(alone->stumpSearched, 1);
    });
}

TEST_F(CourseObjects, ALinkedTriggerIgnoresTouchesAndFiresWhenItsStumpIsPounded) {
    enemy_world::on_low_stack([&] {
        ASSERT_NE(spawn(kProfileStump, 0, {50 * kWhole, 0, 0}), nullptr);
        auto* create = static_cast<daObjKinokoTag_c*>(spawn(kProfileMushroomCreateTag, 7, {0, 300 * kWhole, 0}));
        auto* trigger = static_cast<daObjKinokoTag_c*>(spawn(kProfileMushroomTriggerTag, 7));
        ASSERT_TRUE(create && trigger);
        ASSERT_EQ(trigger->linked, 1);
        for (int i = 0; i < 5; ++i) {
            // Set again before each step because the trigger clears its hits every frame. 0x20 is
            // the bit that fires an unlinked trigger.
            trigger->cylinder.hitFlags = 0x20;
            ProcessManager::StepFrame();
        }
        EXPECT_EQ(made_count(277), 0) << "a touch does not fire a linked trigger";
        EXPECT_FALSE(marked(trigger));
        // Called directly in place of a pound, since the stump here is a plain actor with no
        // behaviour of its own.
        daObjKinokoTag_c_SetFired(trigger);
        ProcessManager::StepFrame();
        ASSERT_EQ(made_count(277), 1);
        // The newest actor made is the mushroom. The create tag stands at height 300.0 and the
        // trigger at 0, so the height tells which of the two it came out of.
        const dActor_c* mushroom = made().back().actor;
        EXPECT_EQ(mushroom->param, 13u);
        EXPECT_EQ(mushroom->position.y, 300 * kWhole) << "at the create tag";
        EXPECT_EQ(mushroom->velocity.y, 40 * kWhole);
        EXPECT_TRUE(marked(trigger));
        EXPECT_TRUE(marked(create));
    });
}

TEST_F(CourseObjects, AnUnlinkedTriggerFiresOnATouchWithTheTouchFlagOnly) {
    enemy_world::on_low_stack([&] {
        // No stump exists in this case, so the trigger stays unlinked and a touch can fire it.
        auto* create = static_cast<daObjKinokoTag_c*>(spawn(kProfileMushroomCreateTag, 2, {0, 0, 800 * kWhole}));
        auto* trigger = static_cast<daObjKinokoTag_c*>(spawn(kProfileMushroomTriggerTag, 2));
        ASSERT_TRUE(create && trigger);
        // A hit without the 0x20 bit: the frame drops it and nothing is spawned.
        trigger->cylinder.hitFlags = 0x1;
        ProcessManager::StepFrame();
        EXPECT_EQ(made_count(277), 0);
        EXPECT_EQ(trigger->cylinder.hitFlags, 0u) << "the hits are cleared every frame";
        trigger->cylinder.hitFlags = 0x20;
        ProcessManager::StepFrame();
        EXPECT_EQ(made_count(277), 1);
        EXPECT_TRUE(marked(trigger) && marked(create));
        EXPECT_EQ(g_course_mushrooms[1].ref_count, 2) << "each tag holds the model";
        // Gone for good: the pair never fires again, and gives the model back.
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(made_count(277), 1);
        EXPECT_EQ(g_course_mushrooms[1].ref_count, 0);
    });
}

// ---- The ski lift ----

TEST_F(CourseObjects, ALiftWithoutARiderWaitsAtItsStartWithItsTimerResetEveryFrame) {
    enemy_world::on_low_stack([&] {
        auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, 0));
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(lift->pointCount, 3);
        // 120 frames is twice the wait of 60, so a timer that ran without a rider would have
        // started the lift by now.
        for (int i = 0; i < 120; ++i) {
            ProcessManager::StepFrame();
            ASSERT_EQ(lift->startTimer, kSkiLiftWait) << "frame " << i;
            ASSERT_EQ(lift->moving, 0);
        }
        EXPECT_EQ(lift->position.x, 0);
        EXPECT_EQ(lift->position.z, 0);
    });
}

TEST_F(CourseObjects, ARiddenLiftLeavesAfter60FramesAndStopsAtTheFarEndOfAnOpenPath) {
    enemy_world::on_low_stack([&] {
        auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, 0));
        ASSERT_NE(lift, nullptr);
        Player* p = the_player();
        int frames = 0;
        // Ridden until the far end (x 200) is reached.
        while (frames < 400 && !(lift->direction == -1)) {
            p->position = lift->position;
            // The touch is repeated before each frame because the lift forgets its rider every
            // step; the player is moved along so that it stays on the lift.
            touch(lift, p);
            ProcessManager::StepFrame();
            ++frames;
            if (frames < 60) ASSERT_EQ(lift->position.x, 0) << "it waits 60 frames first";
        }
        // The loop also ends after 400 frames, so a lift that never arrives fails here instead of
        // hanging the test.
        ASSERT_EQ(lift->direction, -1);
        EXPECT_EQ(lift->position.x, 200 * kWhole);
        // The far end is point 2 at x 200.0. Having turned round there, the lift already aims at
        // point 1.
        EXPECT_EQ(lift->pointIndex, 1);
        EXPECT_EQ(lift->moving, 0);
        EXPECT_EQ(lift->startTimer, kSkiLiftWait);
        EXPECT_EQ(lift->rider.get(), nullptr) << "the rider is cleared every frame";
        // It waits there before it heads back.
        for (int i = 0; i < 59; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(lift->position.x, 200 * kWhole);
        // 59 + 5 = 64 frames go past the 60-frame wait. Nobody has touched the lift since it
        // arrived, so the way back needs no rider, unlike the start.
        for (int i = 0; i < 5; ++i) ProcessManager::StepFrame();
        EXPECT_LT(lift->position.x, 200 * kWhole);
    });
}

TEST_F(CourseObjects, ALiftOnALoopingPathNeverStopsAtItsEnds) {
    enemy_world::on_low_stack([&] {
        auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, 2));
        ASSERT_NE(lift, nullptr);
        Player* p = the_player();
        // 60 frames of waiting and one more, after which the lift has to be moving.
        for (int i = 0; i < 61; ++i) {
            p->position = lift->position;
            touch(lift, p);
            ProcessManager::StepFrame();
        }
        ASSERT_EQ(lift->moving, 1);
        // Round the three points and past the start with its rider: it keeps
        // moving.
        bool wrapped = false;
        for (int i = 0; i < 400; ++i) {
            p->position = lift->position;
            touch(lift, p);
            ProcessManager::StepFrame();
            ASSERT_EQ(lift->moving, 1) << "frame " << i;
            // On the open path the direction turns to -1 at the far end; on the closed one it has
            // to stay 1 all the way round.
            ASSERT_EQ(lift->direction, 1);
            // Latched, because the lift aims at point 0 for only part of the lap and has moved on
            // to others by the last frame.
            wrapped |= lift->pointIndex == 0;
        }
        EXPECT_TRUE(wrapped) << "past the last point it heads for point 0";
    });
}

TEST_F(CourseObjects, TheGiantKnocksTheLiftAwayAndTurnsItAcrossItsFlight) {
    enemy_world::on_low_stack([&] {
        auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, 0, {0, 0, 0}));
        ASSERT_NE(lift, nullptr);
        Player* p = the_player();
        // The player stands on the -x side of the lift at the origin, so the knock has to send it
        // along +x.
        p->position = {-100 * kWhole, 0, 0};
        slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(lift), p);
        EXPECT_EQ(lift->tumble, 1);
        EXPECT_EQ(lift->tumbleCountdown, 30);
        EXPECT_EQ(lift->motionAngle[1], 0x4000) << "away from the player, along +x";
        // A whole turn is 0x10000. The flight is along 0x4000, and a quarter turn more gives
        // 0x8000, which sets the lift across its flight.
        EXPECT_EQ(lift->rotation[1], 0x8000);
        EXPECT_EQ(lift->horzSpeed, 20 * kWhole);
        EXPECT_EQ(lift->velocity.y, 30 * kWhole);
        EXPECT_FALSE(dBgW::IsRegistered(&lift->mesh));
    });
}

// Knocked away, the lift tumbles through the giant's test each frame (its
// pitch turning by 8192, nothing else of its frame running) and breaks apart
// when the 30 frames are out.
TEST_F(CourseObjects, AKnockedAwayLiftTumblesThirtyFramesAndBreaks) {
    enemy_world::on_low_stack([&] {
        auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, 0, {0, 0, 0}));
        ASSERT_NE(lift, nullptr);
        const u32 serial = lift->serialId;
        Player* p = the_player();
        p->position = {-100 * kWhole, 0, 0};
        slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(lift), p);
        // Read after the hit and before any frame, so that it is the base the tumbling adds to.
        const u16 pitch = lift->rotation[0];
        for (int frame = 1; frame < 30; ++frame) {
            ProcessManager::StepFrame();
            // Checked before the fields are read, since the lift's memory can't be used once it
            // has broken apart.
            ASSERT_NE(dActor_c::FindWithUniqueId(serial), nullptr) << "frame " << frame;
            // The pitch wraps at 16 bits: 8 * 8192 = 65536, so after eight frames the lift is back
            // at the pitch it began with.
            EXPECT_EQ(lift->rotation[0], u16(pitch + frame * 8192)) << "frame " << frame;
            EXPECT_EQ(lift->tumbleCountdown, 30 - frame);
            EXPECT_EQ(lift->moving, 0) << "the lift's own frame does not run";
        }
        // The loop stopped after frame 29 with the countdown at 1. This is the 30th frame, and the
        // one after it lets the marked lift leave the lists.
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr) << "broken apart at the 30th frame";
    });
}

TEST_F(CourseObjects, PathsTooShortKeepTheLiftAtItsStart) {
    struct Case {
        const char* name;
        u32 path;
    };
    // Path 1 has a single point and the table holds three paths, so path 9 has no record. Neither
    // gives the lift a second point to travel to.
    for (const Case& c : {Case{"one point", 1}, Case{"a path past the table", 9}}) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            // The lift starts at x 7.0, while path 1's only node is at (50, 0, 50). Staying at 7.0
            // shows that it is not pulled onto the node either.
            auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, c.path, {7 * kWhole, 0, 0}));
            ASSERT_NE(lift, nullptr);
            Player* p = the_player();
            // 200 ridden frames are well past the 60-frame wait, so a lift able to leave would
            // have done so.
            for (int i = 0; i < 200; ++i) {
                p->position = lift->position;
                touch(lift, p);
                ProcessManager::StepFrame();
            }
            EXPECT_EQ(lift->position.x, 7 * kWhole);
            EXPECT_EQ(lift->position.z, 0);
            // The lift is taken away before the next case, and the two frames finish its removal,
            // so the second lift runs alone.
            lift->MarkForDestruction();
            ProcessManager::StepFrame();
            ProcessManager::StepFrame();
        });
    }
}

TEST_F(CourseObjects, ALiftOfPathIndex255IsNotCreated) {
    enemy_world::on_low_stack([&] {
        // The spawn still returns an actor, because a refused one is marked first and leaves a few
        // frames later. Path 9 is also past the table, yet the lift accepts it and stands still;
        // 255 alone is refused here.
        dActor_c* lift = spawn(kProfileSkiLift, 255);
        ASSERT_NE(lift, nullptr);
        EXPECT_TRUE(marked(lift)) << "its set-up refused it";
        const u32 serial = lift->serialId;
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
        EXPECT_EQ(lift_model()->ref_count, 0) << "it took nothing";
    });
}

TEST_F(CourseObjects, ARiderAheadTiltsTheLiftBy192AFrameTowardItsTarget) {
    enemy_world::on_low_stack([&] {
        auto* lift = static_cast<SkiLift*>(spawn(kProfileSkiLift, 0));
        ASSERT_NE(lift, nullptr);
        Player* p = the_player();
        // Straight ahead of the lift's facing, 100.0 away: the target is 1600.
        const u16 yaw = lift->rotation[1];
        // The point ahead is built from the lift's actual yaw as 100 times its sine along x and
        // its cosine along z, so it holds whichever way the lift faces.
        p->position = {lift->position.x + ((100 * sin_of(yaw))), 0, lift->position.z + (100 * cos_of(yaw))};
        touch(lift, p);
        ProcessManager::StepFrame();
        EXPECT_EQ(lift->rotation[0], 192);
        // 1600 / 192 is a little over 8: eight frames reach 1536 and the ninth adds the last 64.
        // The rest show that the tilt holds there. The 21 frames in all stay below the 60-frame
        // wait, so the lift doesn't drive away from the player's fixed spot.
        for (int i = 0; i < 20; ++i) {
            touch(lift, p);
            ProcessManager::StepFrame();
        }
        EXPECT_EQ(lift->rotation[0], 1600);
    });
}

// ---- The rolling log ----

TEST_F(CourseObjects, ALogLeftAloneSettlesAt256AndStopsWithin2OfItsRestPoint) {
    enemy_world::on_low_stack([&] {
        auto* log = static_cast<RollingLog*>(spawn(kProfileRollingLogMtn, 0));
        ASSERT_NE(log, nullptr);
        // Rolled 65.0 away, its roll carrying it back across its length.
        log->position = log->prevPosition = {-65 * kWhole, 0, 0};
        // 0x4000 points along +x, from -65.0 back towards the rest point at the origin.
        log->motionAngle[1] = 0x4000;
        bool rested_at_256 = false;
        for (int i = 0; i < 80; ++i) {
            ProcessManager::StepFrame();
            // Latched, because the log ends the 80 frames stopped. At 4.0 a frame the 65.0 back to
            // the rest point takes about 16 frames.
            rested_at_256 |= log->rollSpeed == kRollingLogRestSpeed && log->horzSpeed == 4 * kWhole;
        }
        EXPECT_TRUE(rested_at_256);
        EXPECT_EQ(log->rollSpeed, 0);
        EXPECT_LT(Vec3::Dist(&log->position, &log->restPos), 2 * kWhole);
        // Taken once the log has stopped; 20 more frames must not move it off this spot.
        const Vec3 at = log->position;
        for (int i = 0; i < 20; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(log->position.x, at.x) << "it stays stopped";
    });
}

TEST_F(CourseObjects, APlayerOnTheLogsFrontHalfRaisesTheRollTo512AndTheOtherHalfLowersIt) {
    struct Case {
        const char* name;
        fx32 z;
        s16 limit;
    };
    // The sign of z picks the half: +30.0 is the front, which raises the roll, and -30.0 the back,
    // which lowers it.
    for (const Case& c : {Case{"front", 30 * kWhole, 512}, Case{"back", -30 * kWhole, -512}}) {
        SCOPED_TRACE(c.name);
        enemy_world::on_low_stack([&] {
            auto* log = static_cast<RollingLog*>(spawn(kProfileRollingLogMtn, 0, {0, 0, 0}));
            ASSERT_NE(log, nullptr);
            // The frame inside spawn has already stepped the log, so it is put back at the origin.
            // The previous position is set as well, so that the change doesn't pass for movement.
            log->position = log->prevPosition = {0, 0, 0};
            Player* p = the_player();
            const s16 before = log->rollSpeed;
            p->position = {log->position.x, 0, log->position.z + c.z};
            touch(log, p);
            ProcessManager::StepFrame();
            // One touched frame changes the roll by 16. From a standstill the limit of 512 takes
            // 512 / 16 = 32 frames, so the 80 below reach it and show that it holds.
            EXPECT_EQ(log->rollSpeed, before + (c.limit > 0 ? 16 : -16));
            for (int i = 0; i < 80; ++i) {
                // The player is moved with the log before each touch; left behind, it would lose
                // its place on the same half.
                p->position = {log->position.x, 0, log->position.z + c.z};
                touch(log, p);
                ProcessManager::StepFrame();
            }
            EXPECT_EQ(log->rollSpeed, c.limit);
            // Removed within the loop, so the log of the second case starts alone.
            log->MarkForDestruction();
            ProcessManager::StepFrame();
            ProcessManager::StepFrame();
        });
    }
}

TEST_F(CourseObjects, ALogPastItsLeashGoesBack) {
    enemy_world::on_low_stack([&] {
        // Shortened before the spawn, so that it holds for the log's set-up as well as for its
        // frames.
        g_leash = 30 * kWhole;
        auto* log = static_cast<RollingLog*>(spawn(kProfileRollingLogMtn, 0));
        ASSERT_NE(log, nullptr);
        // Rolling away from its rest point, sideways to its length.
        log->position = log->prevPosition = {28 * kWhole, 0, 0};
        log->motionAngle[1] = 0x4000;
        // At this roll the settling log moves 4.0 a frame, so from 28.0 a single free frame would
        // bring it to 32.0, past the leash of 30.0.
        log->rollSpeed = kRollingLogRestSpeed;
        for (int i = 0; i < 30; ++i) {
            ProcessManager::StepFrame();
            ASSERT_LE(Vec3::Dist(&log->position, &log->restPos), 30 * kWhole) << "frame " << i;
        }
        // Put back for the logs of later cases, which share this global.
        g_leash = 200 * kWhole;
    });
}

// The logs' abstract base table answers a giant's hit with the logs' own
// reaction: the knock away, the mesh out of the collision world.
TEST_F(CourseObjects, TheLogBaseTableTakesTheGiantsHitAsTheLogsOwn) {
    enemy_world::on_low_stack([&] {
        auto* log = static_cast<RollingLog*>(spawn(kProfileRollingLogMtn, 0, {0, 0, 0}));
        ASSERT_NE(log, nullptr);
        Player* p = the_player();
        p->position = {-100 * kWhole, 0, 0};
        // The table pointer is the first word of the log. It is kept so that the base table serves
        // for this one call and the log's own table is back before anything else runs on it.
        const u32 own_table = *reinterpret_cast<u32*>(log);
        seat_bind(log, maruta_replacement_table());
        slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(log), p);
        *reinterpret_cast<u32*>(log) = own_table;
        EXPECT_EQ(log->tumble, 1);
        EXPECT_EQ(log->tumbleCountdown, 30);
        EXPECT_EQ(log->motionAngle[1], 0x4000) << "away from the player, along +x";
        EXPECT_FALSE(dBgW::IsRegistered(&log->mesh));
    });
}

// ---- The falling blocks ----

// Stepped on, a block shakes, drops, breaks below its ground and stays gone
// at home until it is out of view with the player far away; then it is back.
TEST_F(CourseObjects, AFallingBlockShakesDropsBreaksAndComesBackWhenFar) {
    enemy_world::on_low_stack([&] {
        // Home is at 500.0, so the ground set up for this block is at 400.0 and the fall is 100.0.
        auto* b = static_cast<daObjFallBlock_c*>(spawn(kProfileFallBlock, 0, {0, 500 * kWhole, 0}));
        ASSERT_NE(b, nullptr);
        Player* p = the_player();
        ProcessManager::StepFrame();
        EXPECT_EQ(b->state, kFallBlockIdle) << "nobody on it";
        // A single touch is enough: the block shakes, falls and breaks without being stepped on
        // again.
        touch(b, p);
        ProcessManager::StepFrame();
        ASSERT_EQ(b->state, kFallBlockShaking);
        bool moved = false;
        int shaking = 0;
        while (b->state == kFallBlockShaking && shaking < 10) {
            ProcessManager::StepFrame();
            // Latched over the shaking frames, since the height may be back at home in any one of
            // them.
            moved |= b->position.y != b->home.y;
            ++shaking;
        }
        EXPECT_EQ(shaking, 4) << "four frames of shaking";
        EXPECT_TRUE(moved);
        ASSERT_EQ(b->state, kFallBlockFalling);
        EXPECT_EQ(b->timer, 90);
        int falling = 0;
        s32 lowest = b->position.y;
        while (b->state == kFallBlockFalling && falling < 100) {
            ProcessManager::StepFrame();
            // Sampled only while the block is still falling, because the frame that breaks it also
            // puts it back at its home height.
            if (b->state == kFallBlockFalling) lowest = std::min(lowest, b->position.y);
            ++falling;
        }
        EXPECT_LT(falling, 90) << "it breaks below its ground before the 90 frames are out";
        EXPECT_LT(lowest, b->home.y);
        ASSERT_EQ(b->state, kFallBlockGone);
        EXPECT_EQ(b->position.y, b->home.y) << "back home";
        EXPECT_EQ(b->timer, 30) << "the break's timer";
        // Gone while in view; out of view with the player 3000.0 away, it is back.
        ProcessManager::StepFrame();
        EXPECT_EQ(b->state, kFallBlockGone);
        // The player is already 3000.0 away, yet the block doesn't count as far, because it is
        // still in view. Both conditions have to hold.
        EXPECT_EQ(b->far, 0);
        out_of_view(b);
        ProcessManager::StepFrame();
        // One frame finds the block far and the following one acts on it, which is why the return
        // to idle is checked a frame later.
        EXPECT_EQ(b->far, 1);
        ProcessManager::StepFrame();
        EXPECT_EQ(b->state, kFallBlockIdle);
        EXPECT_EQ(b->timer, kFallBlockStartTimer);
        EXPECT_EQ(b->rotation[0], 0);
    });
}

// Two blocks side by side are one chain: it comes back only when both are far.
TEST_F(CourseObjects, AChainOfFallingBlocksComesBackTogether) {
    enemy_world::on_low_stack([&] {
        // Both made in one frame, as the level's blocks are.
        static Vec3 at[2] = {{0, 500 * kWhole, 0}, {0, 500 * kWhole, 100 * kWhole}};
        static u16 rotation[3] = {0, 0, 0};
        u32 serials[2];
        for (int i = 0; i < 2; ++i) {
            // Spawned directly, because the fixture's spawn runs a frame for each actor and the
            // blocks would then be made in different frames. Each has its own entry in the static
            // array, so neither position is overwritten before the create pass.
            auto* a = static_cast<dActor_c*>(Actor::Spawn(kProfileFallBlock, 0, &at[i], rotation, 0, 0xFFFF));
            ASSERT_NE(a, nullptr);
            serials[i] = a->serialId;
        }
        // This frame creates both blocks, and the pointers are looked up by serial after it. The
        // links are read once a second frame has run.
        ProcessManager::StepFrame();
        auto* head = static_cast<daObjFallBlock_c*>(dActor_c::FindWithUniqueId(serials[0]));
        auto* next = static_cast<daObjFallBlock_c*>(dActor_c::FindWithUniqueId(serials[1]));
        ASSERT_NE(head, nullptr);
        ASSERT_NE(next, nullptr);
        ProcessManager::StepFrame();
        // With yaw 0 ahead is +z, so the block at z 100.0 is in front of the one at z 0 and the
        // first block is the chain's tail end.
        EXPECT_EQ(head->front.get(), next) << "the block ahead along its yaw";
        EXPECT_EQ(next->behind.get(), head);
        EXPECT_EQ(head->behind.get(), nullptr);
        for (daObjFallBlock_c* b : {head, next}) {
            // Both are put straight into the gone state and marked not far, which skips the shake
            // and the fall.
            b->state = kFallBlockGone;
            b->far = 0;
        }
        out_of_view(head);
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(head->state, kFallBlockGone) << "one block of the chain is still in view";
        // The second block now goes out of view too. The three frames leave room for both to be
        // found far and for the chain to come back.
        out_of_view(next);
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(head->state, kFallBlockIdle);
        EXPECT_EQ(next->state, kFallBlockIdle);
    });
}

// The giant breaks a block at once: the result 60, gone, and 10 frames later
// its mesh leaves the collision world.
TEST_F(CourseObjects, TheGiantBreaksAFallingBlockAtOnce) {
    enemy_world::on_low_stack([&] {
        auto* b = static_cast<daObjFallBlock_c*>(spawn(kProfileFallBlock, 0, {0, 0, 0}));
        ASSERT_NE(b, nullptr);
        Player* p = the_player();
        p->position = {0, 0, 0};
        ProcessManager::StepFrame();
        // The hit is sent through the block's own table, as the giant's would be, and its result
        // is the 60 that the second hit has to return as well.
        EXPECT_EQ(slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(b), p), 60);
        EXPECT_EQ(b->state, kFallBlockGone);
        EXPECT_EQ(b->removedTimer, 10);
        // Nine frames bring the timer from 10 to 1; the tenth takes it to 0, and by then the mesh
        // has to be out of the collision world.
        for (int i = 0; i < 9; ++i) ProcessManager::StepFrame();
        EXPECT_EQ(b->removedTimer, 1);
        ProcessManager::StepFrame();
        EXPECT_EQ(b->removedTimer, 0);
        EXPECT_FALSE(dBgW::IsRegistered(&b->mesh));
        EXPECT_EQ(slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(b), p), 60) << "a second hit changes nothing";
        p->position = {0, 0, 3000 * kWhole};
    });
}

// ---- The scene's loaded-model list ----

TEST_F(CourseObjects, ReleasingTheSceneFileListFreesWhatEntriesHoldAndCountsEveryEntryOut) {
    ModelFileTable& t = model_file_table();
    // Empties the list of anything left from before, so the counts below start from 0.
    ReleaseSceneFileList();
    // An empty list: only the flag changes.
    t.flags = 0xFFFFFFFFu;
    ReleaseSceneFileList();
    EXPECT_EQ(t.count, 0u);
    // Bit 1 is the one bit the release clears; the other 31 keep their values.
    EXPECT_EQ(t.flags, ~2u);
    // Entries with nothing built are skipped; one that holds its two blocks
    // gives both back.
    Heap* heap = Memory::defaultHeapPtr().get();
    // Measured before the two blocks are taken, so that it can be compared once the release has
    // given them back.
    const u32 free_before = slot_call<heap_slot::GetTotalFreeSize>(heap);
    void* record = Memory::AllocFromHeap(20, 4, nullptr);
    void* buffer = Memory::AllocFromHeap(256, 4, nullptr);
    ASSERT_TRUE(record && buffer);
    // Shows that both blocks came out of this very heap. Without that, the equal free size at the
    // end would prove nothing.
    ASSERT_LT(slot_call<heap_slot::GetTotalFreeSize>(heap), free_before);
    // Only the addresses of these bytes are used, as file pointers for the entries. They are
    // static memory and not the heap's, so the release has nothing to free for them.
    static u8 files[3];
    t.entries[0] = {};
    t.entries[0].file = &files[0];
    t.entries[1] = {};
    t.entries[1].file = &files[1];
    // The entry with something to free sits between two empty ones, so the release has to pass
    // over the first and still go on to the last. From here the two blocks belong to the table.
    t.entries[1].shared = static_cast<ModelData*>(record);
    t.entries[1].node_buffer = buffer;
    t.entries[2] = {};
    t.entries[2].file = &files[2];
    t.count = 3;
    ReleaseSceneFileList();
    EXPECT_EQ(t.count, 0u);
    EXPECT_EQ(slot_call<heap_slot::GetTotalFreeSize>(heap), free_before);
    // Clearing the pointers matters as much as freeing: a pointer left behind could be freed again
    // by a later release.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(t.entries[i].shared) << i;
        EXPECT_FALSE(t.entries[i].node_buffer) << i;
    }
}

// ---- The seaweed ----

TEST_F(CourseObjects, SeaweedTakesItsModelAndGivesItBack) {
    enemy_world::on_low_stack([&] {
        auto* weed = static_cast<daObjWakame_c*>(spawn(kProfileSeaweed, 0, {16 * kWhole, 8 * kWhole, 0}));
        ASSERT_NE(weed, nullptr);
        EXPECT_EQ(g_seaweed_model.ref_count, 1);
        // The fourth row of the matrix holds the translation: x 16.0 shifted right by 3 is 2.0.
        EXPECT_EQ(weed->model.transform.m[3][0], 2 * kWhole) << "the model sits at position >> 3";
        for (int i = 0; i < 3; ++i) ProcessManager::StepFrame();
        // The mark alone gives nothing back. The two frames carry out the removal, and after them
        // the model's count has to be 0 again.
        weed->MarkForDestruction();
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(g_seaweed_model.ref_count, 0);
    });
}

}  // namespace
