// An actor's own heap: a size that is exactly what OnHeapCreated needs keeps
// the first heap; 0 bytes gives a heap of the measured size, the rest going
// back to the parent; a failing OnHeapCreated marks the actor for
// destruction and gives every byte back; the fixed-size form refuses 0 bytes.
#include <gtest/gtest.h>

#include "src/actors/common/own_heap.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u32 kHeapBytes = 1 << 18;

// What OnHeapCreated takes from the current heap, and whether it succeeds.
u32 g_take = 0;
bool g_succeeds = true;
int g_runs = 0;
bool heap_created(dActor_c*) {
    ++g_runs;
    if (g_take && !Memory::AllocFromHeap(g_take, 4, nullptr)) return false;
    return g_succeeds;
}

ActorSeat& seat() {
    static ActorSeat s = [] {
        ActorSeat t{};
        dactor_seat_defaults(t);
        t.put<slot::OnHeapCreated>(entry<slot::OnHeapCreated, &heap_created>);
        return t;
    }();
    return s;
}

struct OwnHeap : ::testing::Test {
    Heap* parent = nullptr;
    dActor_c* actor = nullptr;
    void SetUp() override {
        parent = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
        ASSERT_NE(parent, nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
        actor = static_cast<dActor_c*>(FrameworkFactory<ActorRecord388, &seat>());
        ASSERT_NE(actor, nullptr);
        g_take = 64;
        g_succeeds = true;
        g_runs = 0;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
    u32 parent_free() const { return heap_total_free(parent); }
    // The bytes a step of g_take leaves used in a solid heap: the arena's own
    // head, the take and the 16-byte test allocation, rounded up to 32.
    static u32 measured() { return (48 + g_take + 16 + 31) & ~31u; }
};

TEST_F(OwnHeap, TheExactSizeKeepsTheFirstHeap) {
    const u32 size = measured();
    EXPECT_EQ(actor->Virtual34(size, nullptr), 1);
    ASSERT_NE(actor->ownHeap.get(), nullptr);
    EXPECT_EQ(g_runs, 1) << "one heap, one step";
    EXPECT_EQ(actor->ownHeap->size, size);
    EXPECT_EQ(Memory::defaultHeapPtr().get(), parent) << "the previous heap is current again";
    EXPECT_FALSE(actor->shouldBeKilled);
    EXPECT_EQ(actor->Virtual34(size, nullptr), 1) << "a second call keeps it";
    EXPECT_EQ(g_runs, 1);
}

TEST_F(OwnHeap, ZeroBytesGetTheMeasuredSizeAndTheRestGoesBack) {
    const u32 before = parent_free();
    EXPECT_EQ(actor->Virtual34(0, nullptr), 1);
    ASSERT_NE(actor->ownHeap.get(), nullptr);
    EXPECT_LE(actor->ownHeap->size, measured());
    EXPECT_GE(actor->ownHeap->size, 48 + g_take + 16);
    // The parent keeps all but the own heap's block (its record, a header and
    // alignment).
    EXPECT_GE(parent_free() + measured() + 24 + 64, before);
    EXPECT_EQ(Memory::defaultHeapPtr().get(), parent);
}

TEST_F(OwnHeap, ATooSmallSizeIsMeasuredAgain) {
    EXPECT_EQ(actor->Virtual34(64, nullptr), 1) << "64 bytes cannot hold the step";
    ASSERT_NE(actor->ownHeap.get(), nullptr);
    EXPECT_LE(actor->ownHeap->size, measured());
    EXPECT_FALSE(actor->shouldBeKilled);
}

TEST_F(OwnHeap, AFailingStepMarksTheActorAndGivesEveryByteBack) {
    g_succeeds = false;
    const u32 before = parent_free();
    EXPECT_EQ(actor->Virtual34(0, nullptr), 0);
    EXPECT_EQ(actor->ownHeap.get(), nullptr);
    EXPECT_TRUE(actor->shouldBeKilled);
    EXPECT_EQ(parent_free(), before);
    EXPECT_EQ(Memory::defaultHeapPtr().get(), parent);
}

TEST_F(OwnHeap, TheFixedSizeFormRefusesZeroBytesAndAFailingStep) {
    EXPECT_EQ(actor->Virtual38(0, nullptr), 0);
    EXPECT_TRUE(actor->shouldBeKilled);
    dActor_c* second = static_cast<dActor_c*>(FrameworkFactory<ActorRecord388, &seat>());
    EXPECT_EQ(second->Virtual38(measured() + 32, nullptr), 1);
    EXPECT_EQ(second->ownHeap->size, measured() + 32) << "exactly the size asked for";
    dActor_c* third = static_cast<dActor_c*>(FrameworkFactory<ActorRecord388, &seat>());
    g_succeeds = false;
    const u32 before = parent_free();
    EXPECT_EQ(third->Virtual38(256, nullptr), 0);
    EXPECT_TRUE(third->shouldBeKilled);
    EXPECT_EQ(parent_free(), before);
}

TEST_F(OwnHeap, TheWalkVisitsEveryUsedBlockOfAnExpandingHeap) {
    void* blocks[3];
    for (void*& b : blocks) b = Memory::AllocFromHeap(40, 4, parent);
    static int seen;
    seen = 0;
    Heap_VisitUsedBlocks(
        parent, [](void* block, Heap* heap, u32 user) {
            ++seen;
            EXPECT_EQ(user, 7u);
            slot_call<heap_slot::Free>(heap, block);
        },
        7);
    EXPECT_GE(seen, 3) << "the actor's block and the three";
    EXPECT_GE(ExpandingHeap_GetAllocatableSize(parent, 4) + 64, heap_total_free(parent))
        << "all freed: one free block holds nearly all";
    (void)blocks;
}

}  // namespace
