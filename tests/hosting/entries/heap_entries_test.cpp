// The heap's slots through the table of a real expanding heap and of a heap
// whose table records what it is asked.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/seats/seat.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"

namespace {

constexpr u32 kRegion = 1 << 18;

u8* low_region() {
    // Mapped on the first call only; SetUp stops a test if the mapping gave null.
    static u8* region = static_cast<u8*>(low_map(kRegion));
    return region;
}

// A heap whose table answers as the test sets it.
struct Probe {
    int dumps = 0;
    const void* block = nullptr;
    u32 size = 0;
};
Probe g_probe;
void probe_dump(Heap*) { ++g_probe.dumps; }
u32 probe_resize(Heap*, void* block, u32 size) {
    g_probe.block = block;
    g_probe.size = size;
    // One more than was asked, so a caller that merely echoed the size would be told apart from
    // one that passes the slot's answer back.
    return size + 1;
}

// The heap's slot 9: the largest block it can still hand out.
u32 largest_block(Heap* heap) { return slot_call<heap_slot::GetAllocatableSize>(heap); }

Heap* probe_heap() {
    // Only Dump and ResizeBlock are seated here, so no other slot may be called on this heap.
    static HeapSeat seat{};
    static Heap heap{};
    seat.put<heap_slot::Dump>(entry<heap_slot::Dump, &probe_dump>);
    seat.put<heap_slot::ResizeBlock>(entry<heap_slot::ResizeBlock, &probe_resize>);
    seat_bind(&heap, seat);
    return &heap;
}

struct HeapEntries : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(low_region(), nullptr);
        std::memset(low_region(), 0, kRegion);
        g_probe = Probe{};
    }
    void TearDown() override {
        // Tests build their heaps in the same region and don't destroy them, so the root list and
        // default heap are reset to keep nothing from the last test.
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = nullptr;
    }
};

TEST_F(HeapEntries, LargestBlockIsWhatTheHeapCanStillHandOut) {
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    const u32 largest = largest_block(heap);
    ASSERT_GT(largest, 0u);
    ASSERT_LT(largest, 1u << 16);
    void* block = heap->Allocate(largest, 4);
    ASSERT_NE(block, nullptr) << "the answer is a size the heap hands out";
    EXPECT_LT(largest_block(heap), largest);
    slot_call<heap_slot::Free>(static_cast<Heap*>(heap), block);
    EXPECT_EQ(largest_block(heap), largest);
}

TEST_F(HeapEntries, ResizeGoesToTheHeapsSlotWithBlockAndSize) {
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    void* block = heap->Allocate(100, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<Heap*>(heap)->ResizeBlock(block, 200), 200u);
    EXPECT_EQ(slot_call<heap_slot::GetBlockSize>(static_cast<Heap*>(heap), block), 200u);

    // Only its address matters; the recording slot never reads the block.
    int marker;
    EXPECT_EQ(probe_heap()->ResizeBlock(&marker, 0x1234), 0x1235u);
    EXPECT_EQ(g_probe.block, &marker);
    EXPECT_EQ(g_probe.size, 0x1234u);
}

TEST_F(HeapEntries, DumpRunsTheSlot) {
    slot_call<heap_slot::Dump>(probe_heap());
    EXPECT_EQ(g_probe.dumps, 1);
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    // Passes if the real heap's own slot returns; its output is not checked.
    slot_call<heap_slot::Dump>(static_cast<Heap*>(heap));
}

}  // namespace
