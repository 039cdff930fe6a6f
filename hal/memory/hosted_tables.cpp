#include "hal/memory/hosted_tables.h"

#include <cstdio>
#include <cstdlib>

#include "hal/memory/folded_bodies.h"
#include "hal/memory/memory_helper_services.h"
#include "hosting/p32.h"

namespace {

u32 g_expanding_heap[kExpandingHeapSlots];
u32 g_collision_world[kCollisionWorldSlots];

template <class F> u32 entry(F* function) { return Fn32<F>(function).raw; }

// A slot that the game's code is not known to dispatch.
template <int Slot> [[noreturn]] void expanding_heap_trap(Heap*) {
    std::fprintf(stderr, "FATAL: ExpandingHeap vtable slot %d dispatched with no caller evidence (see heap_vtable)\n", Slot);
    std::fflush(stderr);
    std::abort();
}

// Slot 6: the heap's self-check.
u32 heap_is_valid(Heap*) { return 1; }

}  // namespace

void seat_expanding_heap_table() {
    u32* t = g_expanding_heap;
    t[0] = entry(expanding_heap_trap<0>);
    t[1] = entry(expanding_heap_trap<1>);
    t[2] = entry(expanding_heap_trap<2>);
    t[3] = entry(cshim_ExpandingHeap_Alloc);
    t[4] = entry(cshim_ExpandingHeap_Free);
    t[5] = entry(expanding_heap_trap<5>);
    t[6] = entry(heap_is_valid);
    t[7] = entry(return_void_folded);
    t[8] = entry(cshim_ExpandingHeap_ResizeBlock);
    t[9] = entry(cshim_ExpandingHeap_GetBlockSize);
    t[10] = entry(expanding_heap_trap<10>);
    t[11] = entry(expanding_heap_trap<11>);
    t[12] = entry(expanding_heap_trap<12>);
    t[13] = entry(cshim_ExpandingHeap_SetNodeID);
    t[14] = entry(cshim_ExpandingHeap_GetNodeID);
    t[15] = entry(return_false_folded);
}

u32* expanding_heap_table() { return g_expanding_heap; }

void seat_collision_world_table() {
    u32* t = g_collision_world;
    t[0] = entry(cshim_dBgW_Destroy);
    t[1] = entry(cshim_dBgW_DestroyAndFree);
    t[2] = entry(return_false_folded);
    // Slots 3-5 stay 0: the game never calls them, and a call that does faults
    // at once, where the crash report shows it, instead of returning quietly.
    for (int slot = 3; slot <= 5; ++slot) t[slot] = 0;
    for (int slot = 6; slot <= 8; ++slot) t[slot] = entry(return_false_folded);
    t[9] = entry(cshim_dBgW_RunCallback);
    t[10] = entry(cshim_dBgW_CarryPoint);
    t[11] = entry(return_false_folded);
    t[12] = entry(cshim_dBgW_GetMovement);
}

u32* collision_world_table() { return g_collision_world; }
