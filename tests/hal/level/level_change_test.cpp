// The level change over the real process framework: a synthetic level of
// actors under a Stage is torn down in rounds until only the Stage is left
// (checked by counts and by the heap's free bytes), leftovers whose cleanup
// never finishes are named and freed instead of being carried into the next
// level, and the bookkeeping around a change (sublevel, scene latch, an
// unmounted level) does what the change needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_services.h"
#include "hal/memory/memory_helper_services.h"
#include "platform/fixed_memory.h"
#include "src/framework/framework.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr u16 kStageId = 3, kActorId = 10, kStubbornId = 11;

// An actor whose cleanup never finishes (the leak the teardown must not carry
// over), and ordinary actors and the Stage.
struct TestActor : dBase_c {
    s32 CleanupResources() { return profileId == kStubbornId ? 0 : 1; }
};
void destroy_actor(TestActor* a) { a->~TestActor(); }
const ProcessSeat& actor_seat() {
    static const ProcessSeat seat = [] {
        using namespace slot;
        ProcessSeat s{};
        dbase_seat_defaults(s);
        s.put<CleanupResources>(entry<CleanupResources, &TestActor::CleanupResources>);
        s.put<CompleteDestructor>(census_wrapper<&destroy_actor>);
        s.put<DeletingDestructor>(deleting_destructor<&destroy_actor>);
        return s;
    }();
    return seat;
}
fBase_c* actor_factory() {
    void* block = Memory::operator_new(sizeof(TestActor));
    if (!block) return nullptr;
    auto* a = new (block) TestActor();
    seat_bind(a, actor_seat());
    return a;
}

SpawnInfo g_profiles[16];

// The game heap, the lists and the profiles of the synthetic level.
Heap* world() {
    Heap* heap = game_heap_setup();
    for (u16 id : {kStageId, kActorId, kStubbornId}) {
        g_profiles[id].factory = &actor_factory;
        g_profiles[id].behaviorPriority = id;
        profile_table().get()[id] = &g_profiles[id];
    }
    return heap;
}

fBase_c* spawn(u16 id, fBase_c* parent) { return CreateProcessById(id, parent ? &parent->treeNode : nullptr, 0, 2); }

int tree_size() {
    int n = 0;
    for (ProcessTreeNode* t = ProcessManager::SceneTree()->root; t; t = ProcessTree::Next(t)) ++n;
    return n;
}

int list_size(ProcessList* list) {
    int n = 0;
    for (ProcessListNode* node = list->head; node; node = node->next) ++n;
    return n;
}

// A level of `plain` actors under the Stage (every third one with a child) and
// `stubborn` actors whose cleanup never finishes; torn down in a child.
struct Teardown {
    int live_before, live_after, tree_after, behaviour_after, cleanup_after, render_after;
    u64 free_before, free_after;
    bool stage_alive;
};
ChildRun run_teardown(int plain, int stubborn, Teardown& t, Record& r) {
    return run_boot_child({{"VORNAX_TRACE_LEVEL", "1"}}, r, [&](Record& rec) {
        Heap* heap = world();
        fBase_c* stage = spawn(kStageId, nullptr);
        fakes().stage = stage;
        const u64 free_before = heap_total_free(heap);
        for (int i = 0; i < plain; ++i) {
            fBase_c* a = spawn(kActorId, stage);
            if (i % 3 == 0) spawn(kActorId, a);
        }
        for (int i = 0; i < stubborn; ++i) spawn(kStubbornId, stage);
        ProcessManager::StepFrame();
        Teardown out{};
        out.live_before = level_live_actor_count();
        out.free_before = free_before;
        level_teardown();
        out.live_after = level_live_actor_count();
        out.tree_after = tree_size();
        out.behaviour_after = list_size(ProcessManager::BehaviorList());
        out.cleanup_after = list_size(ProcessManager::CleanupList());
        out.render_after = list_size(ProcessManager::RenderList());
        out.free_after = heap_total_free(heap);
        out.stage_alive = stage->state != 2 && !stage->shouldBeKilled;
        std::memcpy(rec.values, &out, sizeof out);
        rec.ok = true;
    });
}

TEST(LevelTeardown, EveryActorButTheStageGoesInTheRounds) {
    for (int plain : {0, 1, 9, 40}) {
        Record r;
        Teardown t{};
        ChildRun run = run_teardown(plain, 0, t, r);
        std::memcpy(&t, r.values, sizeof t);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(t.live_before, plain + (plain + 2) / 3) << plain;
        EXPECT_EQ(t.live_after, 0) << plain;
        EXPECT_EQ(t.tree_after, 1) << plain << ": only the Stage's node";
        EXPECT_EQ(t.behaviour_after, 1) << plain;
        EXPECT_EQ(t.render_after, 1) << plain;
        EXPECT_EQ(t.cleanup_after, 0) << plain;
        EXPECT_TRUE(t.stage_alive) << plain;
        EXPECT_EQ(t.free_after, t.free_before) << plain << ": every actor's storage is back in the heap";
        EXPECT_THAT(run.err, Not(HasSubstr("DROPPED"))) << "the rounds need no help";
        if (plain > 0) {
            EXPECT_THAT(run.err, HasSubstr("  [lvl] teardown round 0: marked " + std::to_string(t.live_before) +
                                           ", 0 left\n"))
                << "one round takes them all";
        }
    }
}

// A cleanup that never finishes leaves its actor on the cleanup list after the
// rounds: it is named, dropped from every list and the tree, and freed.
TEST(LevelTeardown, ALeftoverOfTheRoundsIsNamedAndFreedNotCarriedOver) {
    Record r;
    Teardown t{};
    ChildRun run = run_teardown(5, 2, t, r);
    std::memcpy(&t, r.values, sizeof t);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(t.live_before, 5 + 2 + 2);
    EXPECT_EQ(t.live_after, 0);
    EXPECT_EQ(t.tree_after, 1);
    EXPECT_EQ(t.cleanup_after, 0) << "nothing of the old level is left on a list";
    EXPECT_TRUE(t.stage_alive);
    EXPECT_EQ(t.free_after, t.free_before) << "the leftovers' storage is freed, not leaked";
    int dropped = 0, freed = 0;
    for (std::size_t at = run.err.find("  [lvl] cleanup list: DROPPED dangling node"); at != std::string::npos;
         at = run.err.find("  [lvl] cleanup list: DROPPED dangling node", at + 1))
        ++dropped;
    for (std::size_t at = run.err.find("  [lvl] freed the leftover actor"); at != std::string::npos;
         at = run.err.find("  [lvl] freed the leftover actor", at + 1))
        ++freed;
    EXPECT_EQ(dropped, 2) << run.err;
    EXPECT_EQ(freed, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr(" id 0xb ")) << "named by class id";
}

// What is left on the game's actor list but the Stage is dropped from it.
TEST(LevelTeardown, TheActorListKeepsOnlyTheStage) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        world();
        fBase_c* stage = spawn(kStageId, nullptr);
        // An actor record that is on no process list and not in the tree.
        static fBase_c* stray = [] {
            static u8 block[sizeof(fBase_c)] = {};
            auto* p = reinterpret_cast<fBase_c*>(block);
            p->profileId = 0x2a;
            return p;
        }();
        fakes().stage = stage;
        actor_list_set({p32_narrow(stage), p32_narrow(stray)});
        level_teardown();
        const std::vector<u32> left = actor_list_owners();
        rec.values[0] = left.size();
        rec.values[1] = left.empty() ? 0 : left[0];
        rec.values[2] = p32_narrow(stage);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u) << "the stray's node is unlinked";
    EXPECT_EQ(r.values[1], r.values[2]) << "the Stage's node stays";
    EXPECT_THAT(run.err, HasSubstr("  [lvl] actor list: DROPPED dangling node 0x"));
    EXPECT_THAT(run.err, HasSubstr(" id 0x2a ")) << run.err;
}

// A node whose owner word is torn (it points at memory that is not mapped) is
// named by its address only and dropped; the teardown neither reads nor frees
// the actor it cannot read, and every other actor still goes.
TEST(LevelTeardown, ANodeWithATornOwnerIsDroppedUnread) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        world();
        fBase_c* stage = spawn(kStageId, nullptr);
        fakes().stage = stage;
        for (int i = 0; i < 3; ++i) spawn(kActorId, stage);
        ProcessManager::StepFrame();
        // Nothing is mapped in 0x08000000..0x0FFFFFFF (the fixed ranges end
        // below it and the program's image starts above it).
        static ProcessListNode torn{};
        torn.owner = P32<fBase_c>::from_raw(0x0BAD0000u);
        ProcessList::Append(ProcessManager::RenderList(), &torn);
        actor_list_set({p32_narrow(stage), 0x0BAD0000u});
        level_teardown();
        rec.values[0] = static_cast<u64>(level_live_actor_count());
        rec.values[1] = static_cast<u64>(list_size(ProcessManager::RenderList()));
        rec.values[2] = actor_list_owners() == std::vector<u32>{p32_narrow(stage)} ? 1 : 0;
        rec.values[3] = static_cast<u64>(tree_size());
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u) << "only the Stage is left on the render list";
    EXPECT_EQ(r.values[2], 1u) << "only the Stage's node is left on the actor list";
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_THAT(run.err, HasSubstr(" (actor 0xbad0000 id UNREADABLE) -- its cleanup never unlinked\n"));
    EXPECT_THAT(run.err, HasSubstr("  [lvl] render list: DROPPED dangling node 0x"));
    EXPECT_THAT(run.err, HasSubstr("  [lvl] actor list: DROPPED dangling node 0x"));
    EXPECT_THAT(run.err, Not(HasSubstr("freed the leftover actor 0xbad0000")));
}

// A game-heap block is known by its header while it is in use, and freed back
// into the game heap; once freed its tag says so.
TEST(LevelStageRelease, AGameHeapBlockIsReadByItsHeaderAndFreed) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        Heap* heap = world();
        const u64 free_before = heap_total_free(heap);
        void* block = Memory::AllocFromHeap(200, 4, heap);
        u16 magic = 0;
        u32 size = 0;
        rec.values[0] = heap_block_magic(block, &magic, &size);
        rec.values[1] = magic;
        rec.values[2] = size;
        heap_block_free(block);
        rec.values[3] = heap_total_free(heap) == free_before;
        magic = 0;
        heap_block_magic(block, &magic, nullptr);
        rec.values[4] = magic;
        rec.values[5] = heap_block_magic(reinterpret_cast<void*>(std::uintptr_t{0x0BAD0010u}), &magic, &size);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0x5544u);
    EXPECT_GE(r.values[2], 200u);
    EXPECT_EQ(r.values[3], 1u) << "the block went back to the game heap";
    EXPECT_NE(r.values[4], 0x5544u) << "a freed block is no longer in use";
    EXPECT_EQ(r.values[5], 0u) << "a header that cannot be read is not followed";
}

// The level words and counters the bookkeeping writes, kept and put back, so
// that the cases after it (children forked from this process among them) start
// from the words they found.
class SublevelBookkeeping : public testing::Test {
protected:
    void SetUp() override {
        LevelWords& w = game_level_words();
        saved_ = {w.pending_level, w.pending_entrance, w.pending_act, w.pending_reason, w.current_level,
                  w.current_entrance, w.current_act, w.current_reason, w.previous_level, w.previous_entrance,
                  w.level_part, w.versus_mode};
        defeated_ = defeated_object_table()[7];
        red_coins_ = red_coin_word();
        coins_ = *player_coin_count(1);
        silver_ = *player_silver_stars(1);
    }
    void TearDown() override {
        LevelWords& w = game_level_words();
        w.pending_level = saved_.pending_level;
        w.pending_entrance = saved_.pending_entrance;
        w.pending_act = saved_.pending_act;
        w.pending_reason = saved_.pending_reason;
        w.current_level = saved_.current_level;
        w.current_entrance = saved_.current_entrance;
        w.current_act = saved_.current_act;
        w.current_reason = saved_.current_reason;
        w.previous_level = saved_.previous_level;
        w.previous_entrance = saved_.previous_entrance;
        w.level_part = saved_.level_part;
        w.versus_mode = saved_.versus_mode;
        defeated_object_table()[7] = defeated_;
        red_coin_word() = red_coins_;
        *player_coin_count(1) = coins_;
        *player_silver_stars(1) = silver_;
    }

private:
    struct Words {
        s8 pending_level;
        u8 pending_entrance, pending_act, pending_reason;
        s8 current_level;
        u8 current_entrance, current_act, current_reason;
        s8 previous_level;
        u8 previous_entrance, level_part, versus_mode;
    } saved_{};
    u32 defeated_ = 0, red_coins_ = 0;
    s32 coins_ = 0;
    u8 silver_ = 0;
};

TEST_F(SublevelBookkeeping, WhatAChangeResets) {
    struct Case {
        const char* what;
        int current, pending, reason;
        u8 versus;
        bool table_cleared, coins_cleared;
    };
    // The stand-in course lookup answers -1 for every level: two levels are
    // always the same course here, so only the other rules reset.
    const Case cases[] = {
        {"same course, reason 0", 5, 6, 0, 0, false, false},
        {"reason 2", 5, 6, 2, 0, true, true},
        {"versus", 5, 6, 0, 1, true, true},
        {"one of the six levels, reason 1", 5, 38, 1, 0, true, false},
        {"one of the six levels, reason 0", 5, 40, 0, 0, true, false},
        {"level 37 is not one of them", 5, 37, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        LevelWords& w = game_level_words();
        w.current_level = static_cast<s8>(c.current);
        w.pending_level = static_cast<s8>(c.pending);
        w.pending_reason = static_cast<u8>(c.reason);
        w.pending_entrance = 4;
        w.pending_act = 2;
        w.versus_mode = c.versus;
        defeated_object_table()[7] = 1;
        red_coin_word() = 3;
        *player_coin_count(1) = 20;
        *player_silver_stars(1) = 2;
        sublevel_bookkeeping();
        EXPECT_EQ(defeated_object_table()[7] == 0, c.table_cleared) << c.what;
        EXPECT_EQ(red_coin_word() == 0, c.table_cleared) << c.what;
        EXPECT_EQ(*player_silver_stars(1) == 0, c.table_cleared) << c.what;
        EXPECT_EQ(*player_coin_count(1) == 0, c.coins_cleared) << c.what;
        EXPECT_EQ(w.current_level, c.pending) << c.what;
        EXPECT_EQ(w.current_entrance, 4) << c.what;
        EXPECT_EQ(w.current_act, 2) << c.what;
        EXPECT_EQ(w.pending_level, -1) << c.what;
        if (c.reason == 1) {
            EXPECT_EQ(w.previous_level, c.current) << c.what;
            EXPECT_EQ(w.previous_entrance, 255) << c.what;
        }
    }
}

TEST(SceneLatch, APendingSceneIsReleasedUnlessTheSwitchKeepsIt) {
    for (bool keep : {false, true}) {
        Record r;
        ChildEnv env;
        if (keep) env["VORNAX_SCENE_LATCH"] = "1";
        ChildRun run = run_boot_child(env, r, [](Record& rec) {
            rec.values[0] = static_cast<u64>(scene_latch_release("none pending"));
            scene_pending_id() = 8;
            rec.values[1] = static_cast<u64>(scene_latch_release("a test"));
            rec.values[2] = scene_pending_id();
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], 0u);
        EXPECT_EQ(r.values[1], keep ? 0u : 1u);
        EXPECT_EQ(r.values[2], keep ? 8u : 391u);
        EXPECT_THAT(run.err, HasSubstr(keep ? "  [scene] pending scene 8 KEPT (a test): VORNAX_SCENE_LATCH=1"
                                            : "  [scene] pending scene 8 released to the 0x187 sentinel (a test)"));
    }
}

// A level this build does not mount: the request is dropped and the current
// level stays.
TEST(LevelChange, AnUnmountedLevelIsDeclined) {
    // The game data's level tables: level 41 lies in no overlay and has no
    // header.
    s32 overlays[52];
    u32 headers[52] = {};
    for (int n = 0; n < 52; ++n) overlays[n] = n == 41 ? -1 : n + 8;
    TestGameData data;
    data.bind("level.overlay_numbers", overlays).bind("level.headers", headers);
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        level_mount_register_all();
        LevelWords& w = game_level_words();
        w.current_level = 1;
        w.pending_level = 41;
        rec.values[0] = static_cast<u64>(level_change_pending());
        rec.values[1] = static_cast<u64>(level_exit_fade());
        rec.values[2] = static_cast<u64>(static_cast<s64>(w.pending_level) + 100);
        rec.values[3] = static_cast<u64>(w.current_level);
        rec.values[4] = static_cast<u64>(level_change_pending());
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u) << "no level was booted";
    EXPECT_EQ(r.values[2], 99u) << "the request is dropped";
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_THAT(run.err, HasSubstr("  [lvl] level 41 (overlay -1, LVL_Overlay QV 0x00000000) is NOT MOUNTED in this build"));
}

}  // namespace

