// The game's heaps. A Heap (ExpandingHeap or SolidHeap) owns an arena and
// serves it through an allocator that lives at the start of the arena itself: an
// ExpandingArena (free list and used list of headed blocks) or a FrameArena (a
// bump allocator from both ends). Heaps nest: a heap's own block lies in its
// parent heap, and each arena head is linked under the arena that contains it.
//
// Start: Memory::CreateRootHeap (start-up, after the system layer's pre-main)
// builds the root heap over the rest of the host arena; InitializeGameHeap
// carves the game heap from it. Stop: never (they live for the whole process);
// per-process heaps are made and torn down with their process.
// State: the heap globals (default, root, game) and the root list of arena heads
// are host statics below 4 GiB; every heap record, arena head and block header
// lies inside the arenas themselves. Game thread only, no locking.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/types.h"

// ---- Allocator heads and their lists ----

// Two links inside a listed object.
struct AllocatorLink {
    P32<void> prev;
    P32<void> next;
};
static_assert(sizeof(AllocatorLink) == 8);

// An intrusive list of objects whose link lies `link_offset` bytes in.
struct AllocatorList {
    P32<void> head;
    P32<void> tail;
    u16 count;
    u16 link_offset;

    void Init(u16 offset);
    void Append(void* object);
    void Prepend(void* object);
    // Inserts before `before` (appends when it is null).
    void InsertBefore(void* before, void* object);
    void Remove(void* object);
    // The object after `object` (the head for null), the one before it (the
    // tail for null).
    void* Next(const void* object) const;
    void* Prev(const void* object) const;

  private:
    AllocatorLink* link(const void* object) const;
};
static_assert(sizeof(AllocatorList) == 12);

inline constexpr u32 kExpandingArenaSignature = 0x45585048;  // "EXPH"
inline constexpr u32 kFrameArenaSignature = 0x46524D48;      // "FRMH"
// Option bit 0: zero-fill every allocation.
inline constexpr u32 kArenaZeroFill = 1;

struct AllocatorHead {
    u32 signature;
    AllocatorLink link;      // in the child list of the arena that holds it
    AllocatorList children;  // arena heads that lie inside this arena
    P32<u8> start;           // first byte after the allocator's own head
    P32<u8> end;
    u32 options;

    // Links the head under the deepest arena whose [start, end) holds it, or
    // into the root list.
    void LinkIntoParent();
    // Finalising an arena: only unlinks its head.
    void Finalize();
};
static_assert(sizeof(AllocatorHead) == 36);
static_assert(offsetof(AllocatorHead, link) == 4);

// The root list of arena heads that lie inside no other arena.
AllocatorList& allocator_root_list();

// ---- The expanding arena ----

inline constexpr u16 kBlockFree = 0x4652;
inline constexpr u16 kBlockUsed = 0x5544;

// The 16 bytes in front of each block's payload.
struct BlockHeader {
    u16 tag;
    // Bit 15: taken from the tail; bits 8-14: the alignment gap in front of the
    // header; bits 0-7: the group id.
    u16 attribute;
    u32 size;  // payload bytes
    P32<BlockHeader> prev;
    P32<BlockHeader> next;

    u8* payload() { return reinterpret_cast<u8*>(this) + sizeof(BlockHeader); }
    u8* payload_end() { return payload() + size; }
    u32 gap() const { return (attribute >> 8) & 0x7F; }
};
static_assert(sizeof(BlockHeader) == 16);

struct BlockList {
    P32<BlockHeader> head;
    P32<BlockHeader> tail;
};

struct ExpandingArena {
    AllocatorHead head;
    BlockList free_blocks;  // address order
    BlockList used_blocks;  // allocation order
    u16 group_id;
    u16 mode;  // bit 0: best fit (always first fit here)

    // Builds an arena over [start, start + size); null when fewer than 76 bytes
    // remain after aligning both ends to 4.
    static ExpandingArena* Create(void* start, u32 size, u32 options);
    void Finalize() { head.Finalize(); }

    // Size 0 asks for 4; a negative alignment takes the block from the tail.
    void* Alloc(u32 size, s32 alignment);
    void Free(void* block);
    void FreeAll();
    // The new payload size; 0 when a block cannot grow; the old size when a
    // shrink leaves too little to free.
    u32 ResizeBlock(void* block, u32 size);
    static u32 GetBlockSize(const void* block);
    // The largest block an allocation at this alignment (4 at least) could give.
    u32 GetAllocatableSize(u32 alignment = 4) const;
    u32 GetTotalFreeSize() const;
    u16 SetGroupID(u16 id);

  private:
    bool Recycle(u8* start, u8* end);
    void FreeInsertAfter(BlockHeader* prev, BlockHeader* block);
    void FreeRemove(BlockHeader* block);
};
static_assert(sizeof(ExpandingArena) == 56);

// ---- The frame arena ----

struct FrameState {
    u32 tag;
    P32<u8> head;
    P32<u8> tail;
    P32<FrameState> next;  // older
};
static_assert(sizeof(FrameState) == 16);

struct FrameArena {
    AllocatorHead head;
    P32<u8> top;   // next free byte from below
    P32<u8> tail;  // lowest byte taken from above
    P32<FrameState> newest;

    // Null when fewer than 48 bytes remain after aligning both ends to 4.
    static FrameArena* Create(void* start, u32 size, u32 options);
    void Finalize() { head.Finalize(); }

    void* Alloc(u32 size, s32 alignment);
    // Bit 0: the head back to the start, every state dropped; bit 1: the tail
    // back to the end, in every saved state too.
    void FreeAll(u32 mode);
    bool RecordState(u32 tag);
    bool RestoreState(u32 tag);
    // Only for the last block taken from the head; 0 when it cannot grow.
    u32 ResizeBlock(void* block, u32 size);
    u32 GetAllocatableSize(s32 alignment) const;
};
static_assert(sizeof(FrameArena) == 48);

// ---- Heaps ----

// Flag 0x4000: a failed allocation or shrink stops the game through Crash.
inline constexpr u32 kHeapCrashOnFailure = 0x4000;

// The heap classes' 15 host slots.
struct HeapInterface {};
using HeapSeat = Seat<HeapInterface, 15>;
namespace heap_slot {
using DeletingDestructor = Slot<HeapInterface, 0, void()>;
using Destroy = Slot<HeapInterface, 1, void()>;
using Alloc = Slot<HeapInterface, 2, void*(u32 size, s32 alignment)>;
using Free = Slot<HeapInterface, 3, void(void* block)>;
using FreeAll = Slot<HeapInterface, 4, void()>;
using IsValid = Slot<HeapInterface, 5, bool()>;
using Dump = Slot<HeapInterface, 6, void()>;
using ResizeBlock = Slot<HeapInterface, 7, u32(void* block, u32 size)>;
using GetBlockSize = Slot<HeapInterface, 8, u32(void* block)>;
using GetAllocatableSize = Slot<HeapInterface, 9, u32()>;
using GetAllocatableSize2 = Slot<HeapInterface, 10, u32()>;
using GetTotalFreeSize = Slot<HeapInterface, 11, u32()>;
using SetNodeID = Slot<HeapInterface, 12, u32(u32 id)>;
using GetNodeID = Slot<HeapInterface, 13, u32()>;
using ShrinkToFit = Slot<HeapInterface, 14, u32()>;
}  // namespace heap_slot

struct Heap {
    using seat_interface = HeapInterface;

    u32 seat;
    P32<u8> arena;  // the byte behind this record
    u32 size;       // arena bytes
    P32<Heap> parent;
    u32 flags;
    P32<AllocatorHead> allocator;

    // Slot 2 of the heap; a null result under flag 0x4000 calls Crash.
    void* Allocate(u32 size, s32 alignment);
    // Slot 14; a 0 result under flag 0x4000 dumps the heap (slot 6) and calls Crash.
    u32 ShrinkToFitOrCrash();
    // Slot 8; a result of -1 under flag 0x4000 calls Crash.
    u32 GetBlockSizeOrCrash(void* block);
    // Slot 7: the block's new payload size (0 when it cannot grow).
    u32 ResizeBlock(void* block, u32 size);
    // Makes this the default heap; returns the previous one.
    Heap* MakeCurrent();
    // The teardown of a heap record: slot 1, arena and size cleared, the heap's
    // own block back to its parent (slot 3), parent cleared.
    void Teardown();
};
static_assert(sizeof(Heap) == 24);
static_assert(offsetof(Heap, allocator) == 20);

struct ExpandingHeap : Heap {
    // The heap record in the first 24 bytes of the block, the arena over the
    // rest (options 3); null (and the record's size word 0) when the arena
    // cannot be built.
    static ExpandingHeap* CreateInPlace(void* block, u32 size);
    // size + 24 bytes from the parent (the default heap when null) through
    // Heap::Allocate; null when the arena cannot be built (the block goes back).
    static ExpandingHeap* Create(u32 size, Heap* parent, s32 alignment);
    ExpandingArena* expanding() const { return reinterpret_cast<ExpandingArena*>(allocator.get()); }
};

struct SolidHeap : Heap {
    static SolidHeap* Create(u32 size, Heap* parent, s32 alignment);
    FrameArena* frame() const { return reinterpret_cast<FrameArena*>(allocator.get()); }
    // Gives the unused arena end back to the parent; 0 after any tail allocation
    // or when the parent refuses.
    u32 ShrinkToFit();
};

// The host seats of the three classes (Heap's: every slot but the first a trap).
const HeapSeat& heap_base_seat();
const HeapSeat& expanding_heap_seat();
const HeapSeat& solid_heap_seat();

// The cartridge-layout view of the SolidHeap table: complete destructor,
// deleting destructor, then host slots 1 to 14 (host slot k at word k + 1).
struct SolidHeapImageInterface {};
using SolidHeapImageSeat = Seat<SolidHeapImageInterface, 16>;
void seat_solid_heap_table();
const SolidHeapImageSeat& solid_heap_image_table();
// The image's own Heap table in the same view: the base's destructors in words
// 0 and 1, and in the other fourteen a trap that stops the program, since no
// finished heap dispatches through its base's table.
void seat_heap_image_table();
const SolidHeapImageSeat& heap_image_table();

// ---- The heap globals and the memory entries ----

namespace Memory {
// The current heap (the default of every operation given no heap), the root
// heap and the game heap.
P32<Heap>& defaultHeapPtr();
P32<Heap>& rootHeapPtr();
P32<Heap>& gameHeapPtr();

void* root_heap();
void* game_heap();
void* default_heap();

// The root heap over the rest of the host arena, behind the system allocator's
// bookkeeping for 4 system heaps. It becomes the root and the default heap; on
// failure nothing is set.
void CreateRootHeap();

void* AllocFromHeap(u32 size, s32 alignment, Heap* heap);
void* AllocAligned4(u32 size);
void* AllocTail(u32 size, s32 alignment);
void FreeToHeap(void* block, Heap* heap);
void FreeDefault(void* block);
Heap* SetCurrentHeap(Heap* heap);

// The game's operator new: the game heap from its tail (alignment -4), then
// zero-filled. The game's delete frees into the default heap.
void* operator_new(u32 size);
void operator_delete(void* block);
}  // namespace Memory

// Told of every stretch of heap memory given back (a freed block, an arena
// emptied, a frame state restored), so that what was noted about files that
// lay there is forgotten (src/files).
void heap_range_released(const void* begin, const void* end);

// Frees into the default heap; null is ignored.
void Deallocate(void* block);

// Creates the game heap (ExpandingHeap::Create(size, parent, 4)) and stores it
// in the game-heap global.
void InitializeGameHeap(u32 size, void* parent);

// The secondary heap: an expanding heap built in place over a fixed region of
// kSecondaryHeapBytes (taken once from the low arena, and kept for the run);
// null before it is created and after it is destroyed. CreateSecondaryHeap
// returns the heap (the live one when it exists already; null when the region
// cannot be had); DestroySecondaryHeap
// tears it down and clears the pointer (nothing when there is none).
inline constexpr u32 kSecondaryHeapBytes = 1u << 20;
P32<Heap>& secondaryHeapPtr();
Heap* CreateSecondaryHeap();
void DestroySecondaryHeap();

// The free bytes of a heap, and the group id stamped on its later blocks
// (the previous one is returned); 0 for no heap.
u32 heap_total_free(void* heap);
u32 heap_set_node_id(void* heap, u32 id);
u32 game_heap_free();
// The allocator (arena) of a heap, and the largest block an expanding arena
// could hand out at an alignment (0 for none).
void* heap_allocator(Heap* heap);
u32 heap_largest_free_block(void* allocator, u32 alignment);
