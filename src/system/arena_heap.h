// The system allocator's interrupt-locked arena heaps: per console arena a heap
// table placed at the arena's low end, heaps of headed blocks with a free list
// in address order and an allocated list, first fit.
//
// Start: ArenaHeap::InitAlloc places an arena's table (the root heap's creation
// does it for the main arena with room for 4 heaps). Stop: never.
// State: the table pointer of each arena is a host static; the tables, their
// heap descriptors and every block header lie inside the arena. Alloc and Free
// run under the emulated interrupt lock (hal/threads' interrupt-disable flag).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

inline constexpr int kMainArena = 0;
inline constexpr int kArenaCount = 9;
inline constexpr u32 kArenaCellHeader = 32;

// A block: its header, then the caller's memory.
struct ArenaCell {
    P32<ArenaCell> prev;
    P32<ArenaCell> next;
    u32 size;  // bytes, the header included
    u32 reserved[5];
};
static_assert(sizeof(ArenaCell) == kArenaCellHeader);

struct ArenaHeapDescriptor {
    s32 size;  // -1: not in use
    P32<ArenaCell> free_list;
    P32<ArenaCell> allocated;
};
static_assert(sizeof(ArenaHeapDescriptor) == 12);

struct ArenaHeapTable {
    s32 current;  // the heap index that -1 names
    s32 count;
    P32<u8> start;  // the arena as the table left it
    P32<u8> end;
    P32<ArenaHeapDescriptor> heaps;
};
static_assert(sizeof(ArenaHeapTable) == 20);

namespace ArenaHeap {
// Places the arena's table with room for `heaps` heaps at `low`; returns the new
// low bound (rounded up to 32).
u32 InitAlloc(int arena, u32 low, u32 high, int heaps);
// Makes a heap over [start, end) (both rounded inwards to 32); -1 when the arena
// has no table, no descriptor is free or the range holds no block.
s32 CreateHeap(int arena, void* start, void* end);
s32 SetCurrentHeap(int arena, s32 heap);
// First fit of (size + 63) & ~31 bytes; a remainder of more than 63 bytes stays
// free in place. Null when nothing fits or the arena has no table.
void* Alloc(int arena, s32 heap, u32 size);
// Back into the free list in address order, merged with touching neighbours.
void Free(int arena, s32 heap, void* block);
ArenaHeapTable* table(int arena);
}  // namespace ArenaHeap

// Tests only: forgets every arena's table.
void arena_heap_reset_for_tests();
