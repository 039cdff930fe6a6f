/*
 * Owns the storage of both hosted tables and fills the heap one. Seating binds the known heap
 * operations to their slots and gives the remaining slots a body that stops the program with the
 * slot's number, so an unexpected dispatch is named. The accessors return the tables whether or
 * not they have been seated.
 */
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

// The fold expands to one put per index, each with its own trap instance so that the message can
// name the slot.
template <int... K> void put_traps(ExpandingHeapSeat& t) {
    (t.put<heap_slot::Unknown<K>>(entry<heap_slot::Unknown<K>, &expanding_heap_trap<K>>), ...);
}

}  // namespace

void seat_expanding_heap_table() {
    using namespace heap_slot;
    ExpandingHeapSeat& t = g_expanding_heap;
    // These seven and the nine named slots below make up the table's 16.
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

// The collision world's table is seated by its owner (src/collision/bgw.cpp).
CollisionWorldSeat& collision_world_table() { return g_collision_world; }
