// Destructor entries and the destructor census.
//
// Slot 16 of a seat is the complete-object destructor and slot 17 the deleting
// destructor. Every seat puts a census wrapper into slot 16: it counts the
// dispatch, prints one line under VORNAX_DTORCALL_CENSUS, then runs the class's
// destruction routine. The entry templates below adapt the host classes' C++
// destructors (which return nothing) to the forms the game's code and the seats
// call.
//
// State: one dispatch counter (never reset) and the census switch (read from
// VORNAX_DTORCALL_CENSUS on the first wrapper call and kept), both process-wide
// on the game thread.
#pragma once

#include <cstdint>
#include <functional>
#include <new>

#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"

// Steps 1-4 of every census wrapper: adds one to the dispatch counter and, when
// the census is on, prints "[dtorcall] slot-16 dispatch #%lu  actor %p  table %p"
// (the object's first word as the table, null for no object) to standard output
// and flushes it.
void dtor_census_count(void* object);
// The number of census wrapper calls so far.
u32 dtor_census_dispatches();

namespace census_detail {

template <auto Destroy> void* destroy(void* self) {
    using receiver = typename seat_detail::Body<decltype(Destroy)>::receiver;
    std::invoke(Destroy, static_cast<receiver>(self));
    return self;
}
template <auto Destroy> void* census(void* self, u32) {
    dtor_census_count(self);
    return destroy<Destroy>(self);
}
template <auto Destroy> void* deleting(void* self) {
    destroy<Destroy>(self);
    Memory::FreeToHeap(self, static_cast<Heap*>(Memory::game_heap()));
    return self;
}

}  // namespace census_detail

// Slot 16: the census wrapper over a destruction routine (a plain function
// taking the object); returns the object.
template <auto Destroy>
inline constexpr slot::CompleteDestructor::entry_type* census_wrapper = &census_detail::census<Destroy>;
// Slot 17: the destruction routine, then the object back to the game heap
// (read at the call); returns the object.
template <auto Destroy>
inline constexpr slot::DeletingDestructor::entry_type* deleting_destructor = &census_detail::deleting<Destroy>;

// A destroy word over a destruction routine: runs it, returns the object.
template <auto Destroy> inline constexpr void* (*destroy_entry)(void*) = &census_detail::destroy<Destroy>;

// Slots 16 and 17 of table t over one destruction routine: its census
// wrapper and its deleting destructor.
template <auto Destroy, class Table> void put_census_destructors(Table& t) {
    t.template put<slot::CompleteDestructor>(census_wrapper<Destroy>);
    t.template put<slot::DeletingDestructor>(deleting_destructor<Destroy>);
}

// A class's complete-destructor entry: runs the destructor, returns the object.
template <class C> C* complete_destructor_entry(C* object) {
    object->~C();
    return object;
}
// A class's compiled-table destructor entry (slot 16 of its compiled table): runs
// the destructor and ignores the console's second word.
template <class C> void compiled_table_destructor_entry(C* object, u32) { object->~C(); }
// The destroy and destroy-and-free words of the small framework classes; release
// is the program's operator delete (the host arena's).
template <class C> C* destroy_word(C* object) {
    object->~C();
    return object;
}
template <class C> C* destroy_and_free_word(C* object) {
    // The address the caller gets back, not a pointer it may use.
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    object->~C();
    ::operator delete(static_cast<void*>(object));
    return reinterpret_cast<C*>(address);
}
