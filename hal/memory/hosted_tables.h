// Two hosted method tables in the console's slot order, each word a 32-bit host
// entry point: the game's ExpandingHeap table and the collision world's dBgW
// table. Both live in the host's static storage and are filled by their seat
// routines at the first level bring-up.
#pragma once

#include "hosting/framework/heap_seat.h"
#include "hosting/seats/seat.h"
// The two tables' seat routines, which the level bring-up calls.
#include "hosting/seats/seat_services.h"
#include "hosting/types.h"

// ---- The ExpandingHeap table (16 slots) ----

// The table's slots (ExpandingHeapSeat, heap_slot) are the toolkit's
// (hosting/framework/heap_seat.h).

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

CollisionWorldSeat& collision_world_table();
