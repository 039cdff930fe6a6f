// An actor's own heap: a solid heap carved from a parent heap, in which
// everything the actor's OnHeapCreated step allocates lives, so that it goes
// away with the actor (dActor_c::Virtual34, measured; dActor_c::Virtual38, of
// a fixed size), and the heap walks beside it.
//
// Start: none. Stop: none. State: the heap that was current before an own heap
// was made current (a host static). Game thread only.
#pragma once

#include "hosting/types.h"

struct Heap;
struct SolidHeap;

// The size of everything in a block beside the arena: the heap record.
inline constexpr u32 kOwnHeapHeader = 24;
inline constexpr u32 kOwnHeapAllFree = 0xFFFFFFFFu;

// size + 24 bytes from the parent (the default heap when null; size
// kOwnHeapAllFree: all that one allocation could get), the solid heap built in
// it and made current (the heap current before is remembered). Null when the
// block cannot be had or its arena would be under 48 bytes (the block goes
// back then).
SolidHeap* CreateOwnHeap(u32 size, Heap* parent, s32 alignment);
// Makes the remembered heap current again.
void RestoreCurrentHeap();

// The largest block one allocation of an expanding heap could get at the
// alignment.
u32 ExpandingHeap_GetAllocatableSize(Heap* heap, u32 alignment);
// Calls the callback with every used block of an expanding heap (the next
// block taken before each call), the heap and the user word; returns 0.
using UsedBlockVisitor = void(void* block, Heap* heap, u32 user);
u32 Heap_VisitUsedBlocks(Heap* heap, UsedBlockVisitor* callback, u32 user);
