// The game's heaps as the host arena and the memory helpers reach them.
#pragma once

#include "hosting/init/init_services.h"
#include "hosting/types.h"

struct Heap;
namespace Memory {
// AllocFromHeap is declared with the start-up's array helpers that call it
// (hosting/init/init_services.h).
// Returns a block to a heap (the default heap when none).
void FreeToHeap(void* block, Heap* heap);
}  // namespace Memory
