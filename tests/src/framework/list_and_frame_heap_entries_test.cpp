// The C entries of the game's intrusive list and of the frame heap, as the
// sound library uses them: items linked through their link word, walked both
// ways and taken out; frame heap levels recorded and freed back to.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/memory/memory_helper_services.h"
#include "hal/sdat/sound_game_services.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"

namespace {

// Checks two sets of entry points on one block of low memory that the tests share. The list tests
// put the list head at the start of the block and five items 64 bytes in, then compare walks in
// both directions after linking and unlinking. The heap tests build frame, expanding and solid
// heaps in the same block and compare addresses and free byte counts. Both fixtures refill the
// block with 0xCD first, so a test can't lean on zeroes or on an earlier test's data.
constexpr u32 kRegion = 1 << 16;

// Maps the block on the first call and returns the same address from then on.
u8* low_region() {
    static u8* region = static_cast<u8*>(low_map(kRegion));
    return region;
}

// An item with its link 4 bytes in, as the sound's level nodes have it.
struct Item {
    u32 id;
    SndLink link;
};

std::vector<u32> forward(SndList* list) {
    std::vector<u32> ids;
    for (void* i = List::GetNext(list, nullptr); i; i = List::GetNext(list, i))
        ids.push_back(static_cast<Item*>(i)->id);
    return ids;
}
// Walks from the tail, so a wrong prev link shows up even when the next links are right.
std::vector<u32> backward(SndList* list) {
    std::vector<u32> ids;
    for (void* i = Heap_GetBlockList(list, nullptr); i; i = Heap_GetBlockList(list, i))
        ids.push_back(static_cast<Item*>(i)->id);
    return ids;
}

struct ListEntries : ::testing::Test {
    SndList* list = nullptr;
    Item* items = nullptr;
    void SetUp() override {
        ASSERT_NE(low_region(), nullptr);
        std::memset(low_region(), 0xCD, kRegion);
        list = reinterpret_cast<SndList*>(low_region());
        items = reinterpret_cast<Item*>(low_region() + 64);
        for (u32 i = 0; i < 5; ++i) items[i].id = i;
        // The list and the items' links still hold 0xCD bytes here, so Init and the linking calls
        // must write the fields they use; an unwritten link would send a walk to a junk address.
        List::Init(list, offsetof(Item, link));
    }
};

TEST_F(ListEntries, InitLeavesAnEmptyListWithItsLinkOffset) {
    EXPECT_EQ(list->head.get(), nullptr);
    EXPECT_EQ(list->tail.get(), nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->link_offset, offsetof(Item, link));
    EXPECT_EQ(List::GetNext(list, nullptr), nullptr);
    EXPECT_EQ(Heap_GetBlockList(list, nullptr), nullptr);
}

// The list grows from 1, 3 to 1, 2, 3, then gains 4 at the end and 0 in front, so the insertions
// cover the middle and both ends. The removals take the head, an inner item and the tail, which
// patch different neighbours and list ends.
TEST_F(ListEntries, AppendInsertAndRemoveKeepBothDirections) {
    List::Append(list, &items[1]);
    List::Append(list, &items[3]);
    List::Insert(list, &items[3], &items[2]);  // before 3
    List::Insert(list, nullptr, &items[4]);    // null: at the end
    List::Insert(list, &items[1], &items[0]);  // before the head
    EXPECT_EQ(forward(list), (std::vector<u32>{0, 1, 2, 3, 4}));
    EXPECT_EQ(backward(list), (std::vector<u32>{4, 3, 2, 1, 0}));
    EXPECT_EQ(list->count, 5);

    List::Remove(list, &items[0]);  // head
    List::Remove(list, &items[2]);  // middle
    List::Remove(list, &items[4]);  // tail
    EXPECT_EQ(forward(list), (std::vector<u32>{1, 3}));
    EXPECT_EQ(backward(list), (std::vector<u32>{3, 1}));
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(items[2].link.prev.get(), nullptr) << "a removed item's links are cleared";
    EXPECT_EQ(items[2].link.next.get(), nullptr);
    EXPECT_EQ(List::GetNext(list, &items[1]), &items[3]);
}

TEST_F(ListEntries, PushFirstMakesTheOnlyItemOrGoesInFront) {
    List::PushFirstOnEmpty(list, &items[2]);
    EXPECT_EQ(forward(list), (std::vector<u32>{2}));
    EXPECT_EQ(list->head.get(), list->tail.get());
    List::PushFirstOnEmpty(list, &items[1]);
    EXPECT_EQ(forward(list), (std::vector<u32>{1, 2}));
    EXPECT_EQ(backward(list), (std::vector<u32>{2, 1}));
    EXPECT_EQ(list->count, 2);
}

struct FrameHeapEntries : ::testing::Test {
    u8* region = low_region();
    void SetUp() override {
        ASSERT_NE(region, nullptr);
        std::memset(region, 0xCD, kRegion);
    }
    void TearDown() override {
        // A heap that a test leaves alive would otherwise stay reachable through the root list and
        // the default heap pointer after the next SetUp overwrites it.
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = nullptr;
    }
};

TEST_F(FrameHeapEntries, LevelsFreeBackToWhereTheyWereRecorded) {
    void* heap = FrameHeap::Create(region, 4096);
    ASSERT_NE(heap, nullptr);
    auto* a = static_cast<u8*>(FrameHeap::Alloc(heap, 10, 4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 4, 0u);
    ASSERT_EQ(FrameHeap::RecordLevel(heap, 1), 1u);
    auto* b = static_cast<u8*>(FrameHeap::Alloc(heap, 100, 32));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 32, 0u);
    // a holds 10 bytes from a multiple of 4, so the next multiple of 4 past its end is a + 12, and
    // a block aligned to 32 can't start earlier.
    EXPECT_GE(b, a + 12);
    ASSERT_EQ(FrameHeap::RecordLevel(heap, 2), 1u);
    void* c = FrameHeap::Alloc(heap, 8, 4);
    ASSERT_NE(c, nullptr);

    FrameHeap::FreeToLevel(heap, 7);  // never recorded: nothing changes
    // Level 2 was recorded just before c, so a heap that fell back to its newest level for an
    // unknown number would hand out c again here.
    EXPECT_GT(FrameHeap::Alloc(heap, 4, 4), c);

    FrameHeap::FreeToLevel(heap, 1);  // level 2 goes with it
    auto* again = static_cast<u8*>(FrameHeap::Alloc(heap, 100, 32));
    EXPECT_GE(again, a + 12);
    EXPECT_LE(again, b) << "what was taken after level 1 is handed out again";
    EXPECT_EQ(FrameHeap::RecordLevel(heap, 1), 1u);

    FrameHeap::FreeAll(heap, 3);
    EXPECT_EQ(FrameHeap::Alloc(heap, 10, 4), a) << "everything freed: the first block comes back";
    FrameHeap::Destroy(heap);
}

TEST_F(FrameHeapEntries, RefusesWhatDoesNotFit) {
    EXPECT_EQ(FrameHeap::Create(region, 40), nullptr) << "too small for the heap's own head";
    void* heap = FrameHeap::Create(region, 256);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(FrameHeap::Alloc(heap, 4096, 4), nullptr);
    EXPECT_NE(FrameHeap::Alloc(heap, 64, 4), nullptr);
    FrameHeap::Destroy(heap);
    FrameHeap::Destroy(nullptr);
}

TEST_F(FrameHeapEntries, AlignedAllocationComesFromTheDefaultHeap) {
    // Needs the default heap pointer to be null at the start, which is why TearDown clears it.
    EXPECT_EQ(Memory::AllocAligned4(64), nullptr) << "no default heap yet";
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(region, kRegion / 2);
    ASSERT_NE(heap, nullptr);
    Memory::SetCurrentHeap(heap);
    const u32 before = heap_total_free(heap);
    void* block = Memory::AllocAligned4(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4, 0u);
    EXPECT_GE(static_cast<u8*>(block), region);
    EXPECT_LT(static_cast<u8*>(block), region + kRegion / 2);
    EXPECT_LT(heap_total_free(heap), before);
}

TEST_F(FrameHeapEntries, TheHeapTeardownGivesTheBlockBackToTheParent) {
    ExpandingHeap* parent = ExpandingHeap::CreateInPlace(region, kRegion);
    ASSERT_NE(parent, nullptr);
    const u32 before = heap_total_free(parent);
    SolidHeap* solid = SolidHeap::Create(4096, parent, 4);
    ExpandingHeap* child = ExpandingHeap::Create(4096, parent, 4);
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_LT(heap_total_free(parent), before);
    solid->Teardown();
    child->Teardown();
    // Both heaps came out of the parent, so the count must match exactly, with no bytes lost to
    // headers or alignment. The last create and teardown repeats this on returned space.
    EXPECT_EQ(heap_total_free(parent), before);
    EXPECT_EQ(solid->parent.get(), nullptr);
    EXPECT_EQ(child->size, 0u);
    SolidHeap* again = SolidHeap::Create(4096, parent, 4);
    ASSERT_NE(again, nullptr);
    again->Teardown();
    EXPECT_EQ(heap_total_free(parent), before);
}

}  // namespace
