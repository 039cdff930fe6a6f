// A deleting entry of the member table gives the object's memory back to the
// game heap, not to the heap that is the default at the moment.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fixed_memory.h"
#include "src/framework/fbase.h"
#include "src/framework/heap.h"

namespace {

constexpr u32 kRegion = 1 << 18;

TEST(DeletingEntry, FreesIntoTheGameHeapWhateverTheDefault) {
    static u8* region = static_cast<u8*>(low_map(kRegion));
    ASSERT_NE(region, nullptr);
    std::memset(region, 0, kRegion);
    ExpandingHeap* game = ExpandingHeap::CreateInPlace(region, kRegion / 2);
    ExpandingHeap* other = ExpandingHeap::CreateInPlace(region + kRegion / 2, kRegion / 2);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(other, nullptr);
    Memory::gameHeapPtr() = game;
    Memory::SetCurrentHeap(other);
    const u32 game_free = heap_total_free(game), other_free = heap_total_free(other);

    void* block = game->Allocate(sizeof(dBase_c), 4);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, sizeof(dBase_c));
    EXPECT_LT(heap_total_free(game), game_free);
    cshim_dBase_c_DeletingDtor(static_cast<fBase_c*>(block));
    EXPECT_EQ(heap_total_free(game), game_free) << "the block went back to the game heap";
    EXPECT_EQ(heap_total_free(other), other_free) << "the default heap was not touched";

    allocator_root_list().Init(offsetof(AllocatorHead, link));
    Memory::defaultHeapPtr() = nullptr;
    Memory::gameHeapPtr() = nullptr;
}

}  // namespace
