// The game's heaps as the host arena and the memory helpers reach them.
#pragma once

#include "hosting/types.h"

struct Heap;
namespace Memory {
// size bytes from a heap (the default heap when none); a negative alignment
// takes the block from the heap's tail.
void* AllocFromHeap(u32 size, s32 alignment, Heap* heap);
// Returns a block to a heap (the default heap when none).
void FreeToHeap(void* block, Heap* heap);
}  // namespace Memory
