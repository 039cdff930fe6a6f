// The process factories: each of the four framework shapes takes its record's
// size from the game heap, runs its base constructor, puts the class's table
// in the first word and builds its members; a full heap gives null and builds
// nothing; the Player's factory builds the Player on a 1896-byte block.
#include <gtest/gtest.h>

#include "src/player/player_row.h"
#include "platform/fixed_memory.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

namespace {

// The seat lives in a function-local static, so the factory's template argument and the checks
// below reach the same object through this one function, and its address() can be compared from
// one call to the next.
ActorSeat& plain_seat() {
    static ActorSeat seat{};
    return seat;
}
BgActorSeat& bg_seat() {
    static BgActorSeat seat{};
    return seat;
}

u32 first_word(const void* object) { return *static_cast<const u32*>(object); }

// Each test works on a heap installed afresh over the same static region. The records are not
// destroyed one by one, so the actor list would go on pointing into the old heap; both its ends
// are cleared before and after each test for that reason.
struct FactoriesTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 18;
    static u8* region() { return game_heap::region<kHeapBytes>(); }
    Heap* heap = nullptr;

    void SetUp() override {
        heap = game_heap::install(region(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
    // The bytes a factory took from the game heap.
    template <class F> u32 taken_by(F factory, fBase_c** out) {
        // The difference covers everything the heap takes for the request, which may be more than
        // the record's own bytes, so the tests compare it with EXPECT_GE.
        const u32 before = heap_total_free(heap);
        *out = factory();
        return before - heap_total_free(heap);
    }
    // Takes everything the heap has left (a heap that answers a failed
    // allocation with null rather than the game's stop).
    void exhaust() {
        // The flag has to go first, because the loop ends only when an allocation gives null. What
        // is left then cannot serve 64 bytes, so the smallest record here, of 388, cannot fit
        // either.
        heap->flags &= ~kHeapCrashOnFailure;
        while (Memory::operator_new(64)) {
        }
    }
};

template <class Record> bool own_bytes_zero(const Record* r) {
    for (u8 b : r->own)
        if (b) return false;
    return true;
}

TEST_F(FactoriesTest, EachShapeTakesItsRecordSizeBindsTheClassTableAndBuildsItsMembers) {
    fBase_c* p = nullptr;

    EXPECT_GE(taken_by(&FrameworkFactory<ActorRecord388, &plain_seat>, &p), 388u);
    ASSERT_NE(p, nullptr);
    auto* a = static_cast<ActorRecord388*>(static_cast<dActor_c*>(p));
    EXPECT_EQ(first_word(a), plain_seat().address());
    EXPECT_NE(first_word(&a->model), 0u) << "the ModelAnim is built";
    EXPECT_NE(first_word(&a->shadow), 0u) << "the ShadowModel is built";
    EXPECT_EQ(actor_list_tail(), &a->actorNode) << "the dActor_c constructor ran";
    EXPECT_TRUE(own_bytes_zero(a));

    EXPECT_GE(taken_by(&FrameworkFactory<EnemyRecord744, &plain_seat>, &p), 744u);
    ASSERT_NE(p, nullptr);
    auto* e = static_cast<EnemyRecord744*>(static_cast<dActor_c*>(p));
    EXPECT_EQ(first_word(e), plain_seat().address());
    for (const ModelAnim& m : e->models) EXPECT_NE(first_word(&m), 0u);
    for (const ShadowModel& s : e->shadows) EXPECT_NE(first_word(&s), 0u);
    EXPECT_EQ(e->sequence.anim.speed, 4096) << "the TextureSequence is built";
    // The first record is still on the heap, but its node is no longer the tail: a newly built
    // actor goes to the end of the list.
    EXPECT_EQ(actor_list_tail(), &e->actorNode);
    EXPECT_TRUE(own_bytes_zero(e));

    EXPECT_GE(taken_by(&FrameworkFactory<BgActorRecord816, &bg_seat>, &p), 816u);
    ASSERT_NE(p, nullptr);
    auto* b = static_cast<BgActorRecord816*>(static_cast<dActor_c*>(p));
    // The base constructor leaves its own table in this word, so the factory has to write the
    // class's table after that constructor has run.
    EXPECT_EQ(first_word(b), bg_seat().address()) << "the class's table over dBgActor_c's";
    EXPECT_NE(first_word(b->model), 0u) << "dBgActor_c's model is built";
    EXPECT_TRUE(own_bytes_zero(b));

    EXPECT_GE(taken_by(&FrameworkFactory<BgActorRecord1444, &bg_seat>, &p), 1444u);
    ASSERT_NE(p, nullptr);
    auto* s = static_cast<BgActorRecord1444*>(static_cast<dActor_c*>(p));
    EXPECT_EQ(first_word(s), bg_seat().address());
    EXPECT_NE(first_word(&s->cylinder), 0u) << "the hit cylinder is built";
    EXPECT_NE(first_word(&s->shadow), 0u);
    EXPECT_EQ(s->checker.maxFloorNy, 4096) << "the actor checker is built";
    EXPECT_TRUE(own_bytes_zero(s));
}

TEST_F(FactoriesTest, AFullHeapGivesNullAndBuildsNothing) {
    exhaust();
    // Both values are noted after the heap is used up and compared after five refused factories,
    // so a constructor that ran in spite of the null would show here.
    ActorListNode* tail = actor_list_tail();
    const u32 serial = process_serial_counter();
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((FrameworkFactory<ActorRecord388, &plain_seat>()), nullptr);
    EXPECT_EQ((FrameworkFactory<EnemyRecord744, &plain_seat>()), nullptr);
    EXPECT_EQ((FrameworkFactory<BgActorRecord816, &bg_seat>()), nullptr);
    EXPECT_EQ((FrameworkFactory<BgActorRecord1444, &bg_seat>()), nullptr);
    EXPECT_EQ(Player_Create(), nullptr);
    EXPECT_EQ(actor_list_tail(), tail) << "no constructor ran";
    EXPECT_EQ(process_serial_counter(), serial);
}

TEST_F(FactoriesTest, ThePlayerIsBuiltOnABlockOfThePlayersSize) {
    // The Player's table of the game's data.
    static ActorSeat table;
    TestGameData data;
    // The binding must be in place before Player_Create runs, since the last check expects this
    // table's address in the Player's first word.
    data.bind("seats.player", &table, sizeof table);
    fBase_c* p = nullptr;
    EXPECT_GE(taken_by(&Player_Create, &p), kPlayerRecordBytes);
    ASSERT_NE(p, nullptr);
    auto* player = static_cast<dActor_c*>(p);
    EXPECT_EQ(actor_list_tail(), &player->actorNode) << "the dActor_c base constructor ran";
    EXPECT_EQ(first_word(player), table.address()) << "the Player's table, not the base's";
}

}  // namespace
