// The game's heaps: the expanding arena's carving, freeing and resizing, the
// frame arena, the heap classes through their seats, and the failure routes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/framework/heap.h"

namespace {

constexpr u32 kRegion = 1 << 20;

u8* low_region() {
    static u8* region = static_cast<u8*>(low_map(kRegion));
    return region;
}

struct HeapTest : ::testing::Test {
    u8* region = low_region();
    void SetUp() override {
        ASSERT_NE(region, nullptr);
        std::memset(region, 0xCD, kRegion);
        // No arena of an earlier test of the program is a root here.
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = nullptr;
        Memory::gameHeapPtr() = nullptr;
    }
    void TearDown() override {
        // Each test builds its arenas over the same region: forget them.
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = nullptr;
        Memory::gameHeapPtr() = nullptr;
    }
    // An arena whose region starts 32-aligned.
    ExpandingArena* arena(u32 size) { return ExpandingArena::Create(region, size, 3); }
    static BlockHeader* header(void* block) { return reinterpret_cast<BlockHeader*>(static_cast<u8*>(block) - 16); }
    static int free_count(const ExpandingArena* a) {
        int n = 0;
        for (BlockHeader* b = a->free_blocks.head; b; b = b->next) ++n;
        return n;
    }
};

TEST_F(HeapTest, ArenaNeedsSeventySixBytes) {
    EXPECT_EQ(ExpandingArena::Create(region, 75, 3), nullptr);
    ExpandingArena* a = arena(76);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->head.signature, kExpandingArenaSignature);
    EXPECT_EQ(free_count(a), 1);
    EXPECT_EQ(a->GetTotalFreeSize(), 4u);
    EXPECT_EQ(FrameArena::Create(region + 256, 47, 3), nullptr);
    EXPECT_NE(FrameArena::Create(region + 256, 48, 3), nullptr);
}

TEST_F(HeapTest, SizesRoundUpAndSmallRemaindersJoinThePayload) {
    struct Case {
        u32 arena, request, payload;
        int free_after;
    };
    const Case cases[] = {
        {4096, 0, 4, 1},   // 0 asks for 4
        {4096, 5, 8, 1},   // rounded to 4
        {4096, 4, 4, 1},
        {56 + 16 + 40, 28, 40, 0},  // 12 bytes left behind: absorbed
        {56 + 16 + 44, 28, 28, 1},  // 16 left: a free block of 0 payload
    };
    for (const Case& c : cases) {
        ExpandingArena* a = arena(c.arena);
        ASSERT_NE(a, nullptr);
        void* b = a->Alloc(c.request, 4);
        ASSERT_NE(b, nullptr) << c.request;
        EXPECT_EQ(ExpandingArena::GetBlockSize(b), c.payload) << c.arena << " " << c.request;
        EXPECT_EQ(free_count(a), c.free_after) << c.arena << " " << c.request;
        EXPECT_EQ(header(b)->tag, kBlockUsed);
        a->Finalize();
    }
}

TEST_F(HeapTest, TailAllocationLeavesTheRemainderBelow) {
    ExpandingArena* a = arena(4096);
    const u32 before = a->GetTotalFreeSize();
    void* b = a->Alloc(100, -4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(header(b)->attribute & 0x8000, 0x8000);
    EXPECT_EQ(header(b)->payload_end(), a->head.end.get());
    BlockHeader* f = a->free_blocks.head;
    ASSERT_NE(f, nullptr);
    EXPECT_LT(reinterpret_cast<u8*>(f), static_cast<u8*>(b));
    EXPECT_EQ(a->GetTotalFreeSize(), before - 100 - 16);
    void* h = a->Alloc(100, 4);
    EXPECT_EQ(header(h)->attribute & 0x8000, 0);
}

TEST_F(HeapTest, AlignmentGapReturnsWhenFreed) {
    ExpandingArena* a = arena(4096);
    const u32 before = a->GetTotalFreeSize();
    void* first = a->Alloc(4, 4);  // the next header lands 4 bytes past a 32 boundary
    void* aligned = a->Alloc(64, 32);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 32, 0u);
    const u32 gap = header(aligned)->gap();
    EXPECT_GT(gap, 0u);
    EXPECT_LT(gap, 16u);
    a->Free(aligned);
    a->Free(first);
    EXPECT_EQ(free_count(a), 1);
    EXPECT_EQ(a->GetTotalFreeSize(), before);
}

TEST_F(HeapTest, FreeMergesNeighboursAndTotalFreeStaysExact) {
    ExpandingArena* a = arena(8192);
    const u32 initial = a->GetTotalFreeSize();
    EXPECT_EQ(initial, 8192u - 56 - 16);
    // Allocation pattern: sizes, then frees by index, with the exact free bytes
    // after each step (each block costs its payload and its 16-byte header; a hole
    // gets a header of its own).
    std::vector<void*> b;
    for (u32 s : {100u, 200u, 300u, 400u}) b.push_back(a->Alloc(s, 4));
    EXPECT_EQ(a->GetTotalFreeSize(), initial - 1000 - 64);
    a->Free(b[1]);  // a hole of 200
    EXPECT_EQ(a->GetTotalFreeSize(), initial - 800 - 64);
    EXPECT_EQ(free_count(a), 2);
    void* fill = a->Alloc(188, 4);  // first fit takes the hole; 12 left are absorbed
    EXPECT_EQ(fill, b[1]);
    EXPECT_EQ(ExpandingArena::GetBlockSize(fill), 200u);
    a->Free(fill);
    a->Free(b[3]);  // joins the big tail block
    EXPECT_EQ(free_count(a), 2);
    a->Free(b[2]);  // between two free blocks: one block covers all three
    EXPECT_EQ(free_count(a), 1);
    a->Free(b[0]);
    EXPECT_EQ(free_count(a), 1);
    EXPECT_EQ(a->GetTotalFreeSize(), initial);
    EXPECT_EQ(a->used_blocks.head.get(), nullptr);
}

TEST_F(HeapTest, ExhaustionReturnsNull) {
    ExpandingArena* a = arena(256);
    EXPECT_EQ(a->Alloc(a->GetTotalFreeSize() + 4, 4), nullptr);
    EXPECT_EQ(a->Alloc(a->GetTotalFreeSize() + 4, -4), nullptr);
    void* all = a->Alloc(a->GetTotalFreeSize(), 4);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(a->GetTotalFreeSize(), 0u);
    EXPECT_EQ(a->Alloc(4, 4), nullptr);
    EXPECT_EQ(a->GetAllocatableSize(), 0u);
}

TEST_F(HeapTest, ResizeGrowsIntoTheFollowingFreeBlockAndShrinks) {
    ExpandingArena* a = arena(4096);
    void* x = a->Alloc(64, 4);
    void* y = a->Alloc(64, 4);
    EXPECT_EQ(a->ResizeBlock(x, 64), 64u);
    EXPECT_EQ(a->ResizeBlock(x, 52), 64u);  // 12 bytes cannot hold a free block
    EXPECT_EQ(a->ResizeBlock(x, 65), 0u);   // y follows: no room
    EXPECT_EQ(a->ResizeBlock(y, 128), 128u);
    std::memset(y, 0xEE, 128);
    EXPECT_EQ(a->ResizeBlock(y, 32), 32u);  // 96 bytes back to the free list
    EXPECT_EQ(a->ResizeBlock(y, 40), 40u);
    EXPECT_EQ(static_cast<u8*>(y)[36], 0);  // the new bytes are zero-filled
    const u32 free_now = a->GetTotalFreeSize();
    a->Free(y);
    EXPECT_EQ(a->GetTotalFreeSize(), free_now + 40 + 16);
}

TEST_F(HeapTest, GroupIdIsStampedOnLaterBlocks) {
    ExpandingArena* a = arena(4096);
    EXPECT_EQ(a->SetGroupID(7), 0);
    void* b = a->Alloc(8, 4);
    EXPECT_EQ(header(b)->attribute & 0xFF, 7);
    EXPECT_EQ(a->SetGroupID(0), 7);
}

TEST_F(HeapTest, FrameArenaStatesAndResize) {
    FrameArena* f = FrameArena::Create(region, 1024, 3);
    ASSERT_NE(f, nullptr);
    const u32 room = f->GetAllocatableSize(4);
    EXPECT_EQ(room, 1024u - 48);
    void* a = f->Alloc(10, 4);
    EXPECT_EQ(f->GetAllocatableSize(4), room - 12);
    ASSERT_TRUE(f->RecordState(5));
    void* b = f->Alloc(100, 4);
    void* t = f->Alloc(64, -32);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t) % 32, 0u);
    EXPECT_EQ(f->ResizeBlock(b, 200), 200u);
    EXPECT_EQ(f->ResizeBlock(a, 8), 0u + 8);  // the head moves back behind a
    ASSERT_TRUE(f->RestoreState(5));
    EXPECT_EQ(f->top.get(), static_cast<u8*>(a) + 12);
    EXPECT_FALSE(f->RestoreState(5));
    EXPECT_EQ(f->ResizeBlock(a, 2000), 0u);
    f->FreeAll(3);
    EXPECT_EQ(f->GetAllocatableSize(4), room);
}

TEST_F(HeapTest, ArenaHeadsNestUnderTheArenaThatHoldsThem) {
    ExpandingHeap* root = ExpandingHeap::CreateInPlace(region, 1 << 16);
    ASSERT_NE(root, nullptr);
    ExpandingHeap* child = ExpandingHeap::Create(4096, root, 4);
    SolidHeap* solid = SolidHeap::Create(4096, root, 4);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(child->parent.get(), root);
    EXPECT_EQ(root->allocator->children.count, 2);
    EXPECT_EQ(allocator_root_list().count, 1);
    const u32 free_before = heap_total_free(root);
    child->Teardown();
    EXPECT_EQ(root->allocator->children.count, 1);
    EXPECT_GT(heap_total_free(root), free_before);
}

TEST_F(HeapTest, HeapSlotsAndTheDefaultHeap) {
    ExpandingHeap* root = ExpandingHeap::CreateInPlace(region, 1 << 16);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags, kHeapCrashOnFailure);
    EXPECT_EQ(Memory::SetCurrentHeap(root), nullptr);
    const u32 initial = heap_total_free(root);
    void* a = Memory::AllocAligned4(100);
    void* t = Memory::AllocTail(100, -32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(slot_call<heap_slot::GetBlockSize>(static_cast<Heap*>(root), a), 100u);
    EXPECT_EQ(heap_set_node_id(root, 3), 0u);
    EXPECT_EQ(slot_call<heap_slot::GetNodeID>(static_cast<Heap*>(root)), 3u);
    Deallocate(nullptr);
    Memory::FreeDefault(a);
    slot_call<heap_slot::Free>(static_cast<Heap*>(root), t);
    EXPECT_EQ(heap_total_free(root), initial);
    for (int i = 0; i < 5; ++i) Memory::AllocAligned4(40);
    slot_call<heap_slot::FreeAll>(static_cast<Heap*>(root));
    EXPECT_EQ(heap_total_free(root), initial);

    // The game's operator new zero-fills from the game heap's tail.
    Memory::gameHeapPtr() = root;
    void* n = Memory::operator_new(64);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(header(n)->attribute & 0x8000, 0x8000);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<u8*>(n)[i], 0);
    Memory::operator_delete(n);
    EXPECT_EQ(heap_total_free(root), initial);
}

// The game's delete frees into the current heap while operator new takes the
// game heap: a block freed through a heap that does not hold it goes back to
// its own, and what no expanding heap holds is left alone with a line.
TEST_F(HeapTest, ABlockFreedThroughAnotherHeapGoesBackToItsOwn) {
    ExpandingHeap* root = ExpandingHeap::CreateInPlace(region, 1 << 16);
    ASSERT_NE(root, nullptr);
    ExpandingHeap* game = ExpandingHeap::Create(8192, root, 4);
    SolidHeap* solid = SolidHeap::Create(1024, root, 4);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(solid, nullptr);
    Memory::gameHeapPtr() = game;
    Memory::SetCurrentHeap(root);
    void* kept = root->Allocate(32, 4);  // a used block of the root's own
    const u32 root_free = heap_total_free(root), game_free = heap_total_free(game);

    void* a = Memory::operator_new(64);
    void* b = Memory::operator_new(200);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Memory::operator_delete(a);  // through the root, the current heap
    Deallocate(b);
    EXPECT_EQ(heap_total_free(game), game_free);
    EXPECT_EQ(heap_total_free(root), root_free);
    // The root's own used list is whole: its block still frees.
    slot_call<heap_slot::Free>(static_cast<Heap*>(root), kept);
    EXPECT_EQ(heap_total_free(root), root_free + 32 + 16);
    // And the other way round: a root block freed through the game heap.
    void* r = root->Allocate(48, 4);
    slot_call<heap_slot::Free>(static_cast<Heap*>(game), r);
    EXPECT_EQ(heap_total_free(root), root_free + 32 + 16);

    struct Refused {
        const char* what;
        void* block;
        const char* line;
    };
    void* in_solid = solid->Allocate(64, 4);
    static u32 host_word[8];
    const Refused refused[] = {
        {"a solid heap's block", in_solid, "lies in no expanding heap (a solid heap's block"},
        {"a host address", &host_word[4], "lies in no expanding heap (no heap holds it)"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        Memory::operator_delete(c.block);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_EQ(heap_total_free(game), game_free);
        EXPECT_EQ(heap_total_free(root), root_free + 32 + 16);
    }
}

TEST_F(HeapTest, SolidHeapShrinksOnlyWithoutTailBlocks) {
    ExpandingHeap* root = ExpandingHeap::CreateInPlace(region, 1 << 16);
    SolidHeap* s = SolidHeap::Create(4096, root, 4);
    ASSERT_NE(s, nullptr);
    s->Allocate(100, 4);
    const u32 root_free = heap_total_free(root);
    const u32 whole = s->ShrinkToFitOrCrash();
    EXPECT_EQ(whole, 48u + 100 + 24);
    EXPECT_EQ(s->size, 48u + 100);
    EXPECT_EQ(heap_total_free(root), root_free + 4096 + 24 - whole);  // joins the free end
    EXPECT_EQ(heap_total_free(s), 0u);

    SolidHeap* t = SolidHeap::Create(4096, root, 4);
    t->Allocate(16, -4);
    EXPECT_EQ(slot_call<heap_slot::ShrinkToFit>(static_cast<Heap*>(t)), 0u);
    EXPECT_EQ(slot_call<heap_slot::SetNodeID>(static_cast<Heap*>(t), 9u), 0u);
}

using HeapDeathTest = HeapTest;

TEST_F(HeapDeathTest, FailuresOnAFlaggedHeapStopTheGame) {
    ExpandingHeap* root = ExpandingHeap::CreateInPlace(region, 4096);
    ASSERT_NE(root, nullptr);
    // The slot itself answers null; Heap::Allocate under flag 0x4000 crashes.
    EXPECT_EQ(slot_call<heap_slot::Alloc>(static_cast<Heap*>(root), 1u << 20, 4), nullptr);
    EXPECT_DEATH(root->Allocate(1 << 20, 4), "FATAL: game Crash\\(\\) reached");
    EXPECT_DEATH(ExpandingHeap::Create(1 << 20, root, 4), "FATAL: game Crash\\(\\) reached");
    SolidHeap* s = SolidHeap::Create(256, root, 4);
    ASSERT_NE(s, nullptr);
    void* b = s->Allocate(8, 4);
    EXPECT_DEATH(slot_call<heap_slot::Free>(static_cast<Heap*>(s), b), "FATAL: game Crash");
    EXPECT_DEATH(slot_call<heap_slot::GetBlockSize>(static_cast<Heap*>(s), b), "FATAL: game Crash");
    slot_call<heap_slot::Free>(static_cast<Heap*>(s), nullptr);  // null is ignored
    s->Allocate(4, -4);
    EXPECT_DEATH(s->ShrinkToFitOrCrash(), "FATAL: game Crash");
    Heap base = *root;
    seat_bind(&base, heap_base_seat());
    EXPECT_DEATH(slot_call<heap_slot::Alloc>(&base, 4u, 4), "FATAL: Heap slot 2 dispatched on the abstract base");
}

TEST_F(HeapDeathTest, TheImagesOwnHeapTableKeepsItsDestructorsAndTrapsTheRest) {
    seat_heap_image_table();
    const SolidHeapImageSeat& t = heap_image_table();
    EXPECT_EQ(t.word[0], heap_base_seat().word[0]);
    EXPECT_EQ(t.word[1], heap_base_seat().word[0]);
    for (int k = 3; k < SolidHeapImageSeat::words; ++k) EXPECT_EQ(t.word[k], t.word[2]) << "word " << k;
    EXPECT_NE(t.word[2], 0u);
    using Word = void (*)(void*);
    for (int k : {2, 9, 15})
        EXPECT_DEATH(reinterpret_cast<Word>(static_cast<std::uintptr_t>(t.word[k]))(nullptr),
                     "FATAL: _ZTV4Heap pure-virtual slot dispatched -- the base table is live and it should not be "
                     "\\(see hal/lk4_eh_dtor_seat\\)\n")
            << "word " << k;
}

TEST_F(HeapTest, SecondaryHeapOverItsFixedRegion) {
    EXPECT_EQ(secondaryHeapPtr().get(), nullptr);
    Heap* heap = CreateSecondaryHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(secondaryHeapPtr().get(), heap);
    EXPECT_EQ(heap->parent.get(), nullptr);
    const u32 empty = heap_total_free(heap);
    EXPECT_GT(empty, kSecondaryHeapBytes - 256);
    void* block = Memory::AllocFromHeap(1000, 4, heap);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(CreateSecondaryHeap(), heap) << "a live heap is not built again";
    EXPECT_LT(heap_total_free(heap), empty);
    DestroySecondaryHeap();
    EXPECT_EQ(secondaryHeapPtr().get(), nullptr);
    EXPECT_EQ(heap->size, 0u);
    DestroySecondaryHeap();  // none: nothing
    Heap* again = CreateSecondaryHeap();
    EXPECT_EQ(again, heap) << "the same region";
    EXPECT_EQ(heap_total_free(again), empty);
    DestroySecondaryHeap();
}

TEST_F(HeapTest, CreateInPlaceRefusesATooSmallBlock) {
    auto* h = reinterpret_cast<Heap*>(region);
    h->size = 1234;
    EXPECT_EQ(ExpandingHeap::CreateInPlace(region, 24 + 75), nullptr);
    EXPECT_EQ(h->size, 0u);
    EXPECT_NE(ExpandingHeap::CreateInPlace(region, 24 + 76), nullptr);
}

// A heap record built in place over a block at any address: the record's words
// are stored byte by byte, so a block that is not 4-aligned takes them without
// a misaligned store (UBSan checks each access), and the arena behind it starts
// at the next multiple of 4.
TEST_F(HeapTest, CreateInPlaceWritesTheRecordAtAnyAddress) {
    auto word = [](const u8* at) {
        u32 w;
        std::memcpy(&w, at, 4);
        return w;
    };
    struct Case {
        u32 offset, size;
        bool built;
    };
    const Case cases[] = {
        {0, 4096, true}, {1, 4096, true}, {2, 4096, true}, {3, 4096, true},
        // 24 + 76 bytes hold an arena once both ends are aligned; one byte
        // off the start leaves 75.
        {0, 24 + 76, true}, {1, 24 + 76, false}, {3, 24 + 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
        std::memset(region, 0xCD, 8192);
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        u8* block = region + 64 + c.offset;
        ExpandingHeap* heap = ExpandingHeap::CreateInPlace(block, c.size);
        if (!c.built) {
            EXPECT_EQ(heap, nullptr);
            EXPECT_EQ(word(block + 8), 0u) << "the size word is cleared";
            EXPECT_EQ(word(block + 4), 0xCDCDCDCDu) << "nothing else is written";
            continue;
        }
        ASSERT_EQ(static_cast<void*>(heap), static_cast<void*>(block));
        EXPECT_EQ(word(block + 0), expanding_heap_seat().address());
        EXPECT_EQ(word(block + 4), p32_narrow(block + 24)) << "the arena is the byte behind the record";
        EXPECT_EQ(word(block + 8), c.size - 24);
        EXPECT_EQ(word(block + 12), 0u) << "no parent";
        EXPECT_EQ(word(block + 16), kHeapCrashOnFailure);
        u8* head = region + 64 + ((c.offset + 24 + 3) & ~3u);
        EXPECT_EQ(word(block + 20), p32_narrow(head));
        auto* arena = reinterpret_cast<ExpandingArena*>(head);
        EXPECT_EQ(arena->head.signature, kExpandingArenaSignature);
        void* b = arena->Alloc(4, 4);
        ASSERT_NE(b, nullptr);
        arena->Free(b);
    }
}

// A size past what 32 bits round up to fails instead of wrapping round to a
// tiny block or a shrink.
TEST_F(HeapTest, SizesThatWouldWrapFail) {
    ExpandingArena* a = arena(4096);
    const u32 free_before = a->GetTotalFreeSize();
    for (const u32 huge : {0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        EXPECT_EQ(a->Alloc(huge, 4), nullptr) << huge;
        EXPECT_EQ(a->Alloc(huge, -4), nullptr) << huge;
    }
    EXPECT_EQ(a->GetTotalFreeSize(), free_before);
    void* x = a->Alloc(64, 4);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(a->ResizeBlock(x, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(ExpandingArena::GetBlockSize(x), 64u) << "the block is unchanged";

    FrameArena* f = FrameArena::Create(region + 8192, 1024, 3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Alloc(0xFFFFFFFFu, 4), nullptr);
    EXPECT_EQ(f->Alloc(0xFFFFFFFEu, -4), nullptr);
    void* y = f->Alloc(16, 4);
    EXPECT_EQ(f->ResizeBlock(y, 0xFFFFFFFDu), 0u);
    EXPECT_EQ(f->top.get(), static_cast<u8*>(y) + 16);
}

TEST_F(HeapDeathTest, AHeapTooLargeForItsRecordStopsTheGame) {
    ExpandingHeap* root = ExpandingHeap::CreateInPlace(region, 4096);
    ASSERT_NE(root, nullptr);
    // size + 24 would pass 32 bits: as impossible as a block that does not fit.
    EXPECT_DEATH(ExpandingHeap::Create(0xFFFFFFF0u, root, 4), "FATAL: game Crash\\(\\) reached");
    EXPECT_DEATH(SolidHeap::Create(0xFFFFFFF0u, root, 4), "FATAL: game Crash\\(\\) reached");
    root->flags = 0;
    EXPECT_EQ(ExpandingHeap::Create(0xFFFFFFF0u, root, 4), nullptr);
    EXPECT_EQ(SolidHeap::Create(0xFFFFFFE9u, root, 4), nullptr);
}

}  // namespace
