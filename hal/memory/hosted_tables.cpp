#include "hal/memory/hosted_tables.h"

#include "hal/memory/memory_helper_services.h"
#include "platform/fatal.h"

namespace {

ExpandingHeapSeat g_expanding_heap;
CollisionWorldSeat g_collision_world;

// A slot that the game's code is not known to dispatch.
template <int Slot> [[noreturn]] void expanding_heap_trap(Heap*) {
    fatal("FATAL: ExpandingHeap vtable slot %d dispatched with no caller evidence (see heap_vtable)\n", Slot);
}

template <int... K> void put_traps(ExpandingHeapSeat& t) {
    (t.put<heap_slot::Unknown<K>>(entry<heap_slot::Unknown<K>, &expanding_heap_trap<K>>), ...);
}

}  // namespace

void seat_expanding_heap_table() {
    using namespace heap_slot;
    ExpandingHeapSeat& t = g_expanding_heap;
    put_traps<0, 1, 2, 5, 10, 11, 12>(t);
    t.put<Alloc>(entry<Alloc, &expanding_heap_alloc>);
    t.put<Free>(entry<Free, &expanding_heap_free>);
    t.put<IsValid>(returns<IsValid, 1>);
    t.put<Dump>(empty<Dump>);
    t.put<ResizeBlock>(entry<ResizeBlock, &expanding_heap_resize_block>);
    t.put<GetBlockSize>(entry<GetBlockSize, &expanding_heap_block_size>);
    t.put<SetNodeID>(entry<SetNodeID, &expanding_heap_set_node_id>);
    t.put<GetNodeID>(entry<GetNodeID, &expanding_heap_node_id>);
    t.put<Slot15>(returns<Slot15, 0>);
}

ExpandingHeapSeat& expanding_heap_table() { return g_expanding_heap; }

void seat_collision_world_table() {
    using namespace world_slot;
    CollisionWorldSeat& t = g_collision_world;
    t.put<Destroy>(entry<Destroy, &cshim_dBgW_Destroy>);
    t.put<DestroyAndFree>(entry<DestroyAndFree, &cshim_dBgW_DestroyAndFree>);
    t.put<Answer<2>>(returns<Answer<2>, 0>);
    // Slots 3-5 stay 0: the game never calls them, and a call that does faults
    // at once, where the crash report shows it, instead of returning quietly.
    for (int slot = 3; slot <= 5; ++slot) t.word[slot] = 0;
    t.put<Answer<6>>(returns<Answer<6>, 0>);
    t.put<Answer<7>>(returns<Answer<7>, 0>);
    t.put<Answer<8>>(returns<Answer<8>, 0>);
    t.put<RunCallback>(entry<RunCallback, &cshim_dBgW_RunCallback>);
    t.put<CarryPoint>(entry<CarryPoint, &cshim_dBgW_CarryPoint>);
    t.put<Answer<11>>(returns<Answer<11>, 0>);
    t.put<GetMovement>(entry<GetMovement, &cshim_dBgW_GetMovement>);
}

CollisionWorldSeat& collision_world_table() { return g_collision_world; }
