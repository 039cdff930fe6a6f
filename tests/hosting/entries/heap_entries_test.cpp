// The heap entries through the table of a real expanding heap and of a heap
// whose table records what it is asked.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/seat.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"

namespace {

constexpr u32 kRegion = 1 << 18;

u8* low_region() {
    static u8* region = static_cast<u8*>(low_map(kRegion));
    return region;
}

// A heap whose table answers as the test sets it.
struct Probe {
    int dumps = 0;
    const void* block = nullptr;
    u32 size = 0;
    bool valid = true;
};
Probe g_probe;
void probe_dump(Heap*) { ++g_probe.dumps; }
u32 probe_resize(Heap*, void* block, u32 size) {
    g_probe.block = block;
    g_probe.size = size;
    return size + 1;
}
bool probe_valid(Heap*) { return g_probe.valid; }

Heap* probe_heap() {
    static HeapSeat seat{};
    static Heap heap{};
    seat.put<heap_slot::Dump>(entry<heap_slot::Dump, &probe_dump>);
    seat.put<heap_slot::ResizeBlock>(entry<heap_slot::ResizeBlock, &probe_resize>);
    seat.put<heap_slot::IsValid>(entry<heap_slot::IsValid, &probe_valid>);
    seat_bind(&heap, seat);
    return &heap;
}

struct HeapEntries : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(low_region(), nullptr);
        std::memset(low_region(), 0, kRegion);
        g_probe = Probe{};
        heap_check_failed_flag() = 0;
    }
    void TearDown() override {
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = nullptr;
    }
};

TEST_F(HeapEntries, LargestBlockIsWhatTheHeapCanStillHandOut) {
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    const u32 largest = cshim_CallSlot9(heap);
    ASSERT_GT(largest, 0u);
    ASSERT_LT(largest, 1u << 16);
    void* block = heap->Allocate(largest, 4);
    ASSERT_NE(block, nullptr) << "the answer is a size the heap hands out";
    EXPECT_LT(cshim_CallSlot9(heap), largest);
    cshim_Heap_Free(heap, block);
    EXPECT_EQ(cshim_CallSlot9(heap), largest);
}

TEST_F(HeapEntries, ResizeGoesToTheHeapsSlotWithBlockAndSize) {
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    void* block = heap->Allocate(100, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(cshim_CallSlot7(heap, block, 200), 200u);
    EXPECT_EQ(slot_call<heap_slot::GetBlockSize>(static_cast<Heap*>(heap), block), 200u);

    int marker;
    EXPECT_EQ(cshim_CallSlot7(probe_heap(), &marker, 0x1234), 0x1235u);
    EXPECT_EQ(g_probe.block, &marker);
    EXPECT_EQ(g_probe.size, 0x1234u);
}

TEST_F(HeapEntries, DumpRunsTheSlotAndAnswersZero) {
    EXPECT_EQ(cshim_CallSlot6(probe_heap()), 0u);
    EXPECT_EQ(g_probe.dumps, 1);
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(cshim_CallSlot6(heap), 0u);
}

TEST_F(HeapEntries, SelfCheckSetsTheFlagOnlyWhenTheHeapFails) {
    ExpandingHeap* heap = ExpandingHeap::CreateInPlace(low_region(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(cshim_Heap_SelfCheck(heap), 1u);
    EXPECT_EQ(heap_check_failed_flag(), 0);

    Heap* probe = probe_heap();
    EXPECT_EQ(cshim_Heap_SelfCheck(probe), 1u);
    EXPECT_EQ(heap_check_failed_flag(), 0);
    g_probe.valid = false;
    EXPECT_EQ(cshim_Heap_SelfCheck(probe), 0u);
    EXPECT_EQ(heap_check_failed_flag(), 1);
    g_probe.valid = true;
    EXPECT_EQ(cshim_Heap_SelfCheck(probe), 1u);
    EXPECT_EQ(heap_check_failed_flag(), 1) << "nothing clears the flag";
}

}  // namespace

namespace {

// A heap record built by its constructor entry over an arena made first works
// as its class: blocks come from the arena and the largest block shrinks.
TEST_F(HeapEntries, ConstructorsBuildAWorkingRecordOverTheCallersArena) {
    u8* at = low_region();
    auto* parent = reinterpret_cast<Heap*>(at + 8);  // only stored, never called
    {
        auto* heap = reinterpret_cast<ExpandingHeap*>(at + 64);
        u8* arena_start = at + 64 + sizeof(Heap);
        ExpandingArena* arena = ExpandingArena::Create(arena_start, 0x8000, 3);
        ASSERT_NE(arena, nullptr);
        EXPECT_EQ(cshim_ExpandingHeap_ctor(heap, arena_start, 0x8000, parent, &arena->head), heap);
        EXPECT_EQ(heap->seat, expanding_heap_seat().address());
        EXPECT_EQ(heap->arena.get(), arena_start);
        EXPECT_EQ(heap->size, 0x8000u);
        EXPECT_EQ(heap->parent.get(), parent);
        EXPECT_EQ(heap->flags, kHeapCrashOnFailure);
        const u32 largest = cshim_CallSlot9(heap);
        void* block = heap->Allocate(0x100, 4);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(static_cast<u8*>(block), arena_start);
        EXPECT_LT(static_cast<u8*>(block), arena_start + 0x8000);
        EXPECT_LT(cshim_CallSlot9(heap), largest);
        heap->expanding()->Finalize();
    }
    {
        auto* heap = reinterpret_cast<SolidHeap*>(at + 0x10000);
        u8* arena_start = at + 0x10000 + sizeof(Heap);
        FrameArena* arena = FrameArena::Create(arena_start, 0x4000, 3);
        ASSERT_NE(arena, nullptr);
        EXPECT_EQ(cshim_SolidHeap_ctor(heap, arena_start, 0x4000, parent, &arena->head), heap);
        EXPECT_EQ(heap->seat, solid_heap_seat().address());
        EXPECT_EQ(heap->flags, kHeapCrashOnFailure);
        void* block = heap->Allocate(0x40, 4);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(static_cast<u8*>(block), arena_start);
        EXPECT_LT(static_cast<u8*>(block), arena_start + 0x4000);
        heap->frame()->Finalize();
    }
}

}  // namespace
