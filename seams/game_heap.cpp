// Stand-in until the game's heaps exist: nothing is handed out, and a block
// given back is kept (no heap owns it yet).
#include "hal/memory/game_heap.h"

namespace Memory {
__attribute__((weak)) void* AllocFromHeap(u32, s32, Heap*) { return nullptr; }
__attribute__((weak)) void FreeToHeap(void*, Heap*) {}
}  // namespace Memory
