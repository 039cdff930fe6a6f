// Two hosted method tables in the console's slot order, each word a 32-bit host
// entry point: the game's ExpandingHeap table and the collision world's dBgW
// table. Both live in the host's static storage and are filled by their seat
// routines at the first level bring-up.
#pragma once

#include "hosting/framework/heap_seat.h"
#include "hosting/seats/seat.h"
#include "hosting/types.h"

// ---- The ExpandingHeap table (16 slots) ----

// The table's slots (ExpandingHeapSeat, heap_slot) are the toolkit's
// (hosting/framework/heap_seat.h).

// Slots 0, 1, 2, 5, 10, 11 and 12 stop with "FATAL: ExpandingHeap vtable slot
// %d dispatched with no caller evidence (see heap_vtable)"; 3 allocates, 4 frees,
// 6 returns 1, 7 does nothing, 8 resizes a block, 9 sizes it, 13 sets the node id,
// 14 returns the heap's allocator word, 15 returns 0.
void seat_expanding_heap_table();
ExpandingHeapSeat& expanding_heap_table();

// ---- The collision world's dBgW table (13 slots) ----

struct CollisionWorldInterface {};
using CollisionWorldSeat = Seat<CollisionWorldInterface, 13>;
inline constexpr int kCollisionWorldSlots = CollisionWorldSeat::words;
namespace world_slot {
using Destroy = Slot<CollisionWorldInterface, 0, void()>;
using DestroyAndFree = Slot<CollisionWorldInterface, 1, void()>;
template <int Index> using Answer = Slot<CollisionWorldInterface, Index, u32()>;   // 2, 6, 7, 8, 11
template <int Index> using Notice = Slot<CollisionWorldInterface, Index, void()>;  // 3, 4, 5
using RunCallback = Slot<CollisionWorldInterface, 9, u32(void* a, void* b, void* c, u32 d, u32 e)>;
using CarryPoint = Slot<CollisionWorldInterface, 10, u32(const void* in, void* out)>;
using GetMovement = Slot<CollisionWorldInterface, 12, void(void* out)>;
}  // namespace world_slot

// 0 destroy, 1 destroy and free, 2 returns 0, 3-5 empty (0), 6-8 return 0, 9 the
// world's query with its five arguments, 10 and 12 the world's own slot-10 and
// slot-12 operations, 11 returns 0.
void seat_collision_world_table();
CollisionWorldSeat& collision_world_table();
