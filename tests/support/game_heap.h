// A game heap over a low-memory region of its own, with the process lists
// seated and process creation reset: what tests of actors and processes stand
// on. The caller clears whatever else its world keeps (actor list, scene).
#pragma once

#include <cstddef>

#include "platform/fixed_memory.h"
#include "src/framework/framework.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"

namespace game_heap {

// `Bytes` of low memory, mapped once per size a test program asks for.
template <u32 Bytes> u8* region() {
    static u8* r = static_cast<u8*>(low_map(Bytes));
    return r;
}

// The game and default heap over `bytes` at `region`; null when it cannot be made.
inline Heap* install(u8* region, u32 bytes) {
    if (!region) return nullptr;
    allocator_root_list().Init(offsetof(AllocatorHead, link));
    Heap* heap = ExpandingHeap::CreateInPlace(region, bytes);
    if (!heap) return nullptr;
    Memory::gameHeapPtr() = heap;
    Memory::defaultHeapPtr() = heap;
    ProcessManager::SeatLists();
    process_create_reset_for_tests();
    return heap;
}

inline void uninstall() {
    Memory::gameHeapPtr() = nullptr;
    Memory::defaultHeapPtr() = nullptr;
}

}  // namespace game_heap
