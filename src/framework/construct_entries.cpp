// Constructor entries of built classes that no single C++ constructor gives.
//
// The heap classes: a heap record built in place over an arena that the
// caller has already made (the heap's Create routines build the arena first,
// then the record). The record takes its class's table, the arena's bytes and
// size, the parent it goes back to, and the arena's head as its allocator, and
// stops the game when an allocation fails (flag 0x4000), as every heap the
// game makes does. The entry returns the record.
//
// The moving-mesh actor (dBgActor_c): the actor base, then its model and its
// moving mesh, then the object takes the shared dBgActor_c table (a derived
// class's constructor puts its own table over it afterwards).
#include <new>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/bg_actor.h"
#include "src/framework/heap.h"
#include "src/models/model.h"

namespace {
template <class H> H* construct(H* heap, const HeapSeat& seat, void* arena, u32 size, Heap* parent, void* allocator) {
    seat_bind(heap, seat);
    heap->arena = static_cast<u8*>(arena);
    heap->size = size;
    heap->parent = parent;
    heap->flags = kHeapCrashOnFailure;
    heap->allocator = static_cast<AllocatorHead*>(allocator);
    return heap;
}
}  // namespace

ExpandingHeap* cshim_ExpandingHeap_ctor(ExpandingHeap* heap, void* arena, u32 size, Heap* parent, void* allocator) {
    return construct(heap, expanding_heap_seat(), arena, size, parent, allocator);
}

SolidHeap* cshim_SolidHeap_ctor(SolidHeap* heap, void* arena, u32 size, Heap* parent, void* allocator) {
    return construct(heap, solid_heap_seat(), arena, size, parent, allocator);
}

dBgActor_c* cshim_dBgActor_c_ctor(dBgActor_c* actor) {
    ::new (static_cast<void*>(actor)) dActor_c();
    reinterpret_cast<Model*>(actor->model)->Model::Construct();
    dBgActor_c_ConstructMembers(actor);
    seat_bind(static_cast<dActor_c*>(actor), image_dbgactor_base_table());
    return actor;
}
