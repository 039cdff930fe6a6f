// Two hosted method tables in the console's slot order, each word a 32-bit host
// entry point: the game's ExpandingHeap table and the collision world's dBgW
// table. Both live in the host's static storage and are filled by their seat
// routines at the first level bring-up.
#pragma once

#include "hosting/seats/seat.h"
// The two tables' seat routines, which the level bring-up calls.
#include "hosting/seats/seat_services.h"
#include "hosting/types.h"

// ---- The ExpandingHeap table (16 slots) ----

struct ExpandingHeapInterface {};
using ExpandingHeapSeat = Seat<ExpandingHeapInterface, 16>;
inline constexpr int kExpandingHeapSlots = ExpandingHeapSeat::words;
namespace heap_slot {
// A slot the game's code is not known to dispatch (0, 1, 2, 5, 10, 11, 12).
template <int Index> using Unknown = Slot<ExpandingHeapInterface, Index, void()>;
using Alloc = Slot<ExpandingHeapInterface, 3, void*(u32 size, s32 alignment)>;
using Free = Slot<ExpandingHeapInterface, 4, void(void* block)>;
using IsValid = Slot<ExpandingHeapInterface, 6, u32()>;
using Dump = Slot<ExpandingHeapInterface, 7, void()>;
using ResizeBlock = Slot<ExpandingHeapInterface, 8, u32(void* block, u32 size)>;
using GetBlockSize = Slot<ExpandingHeapInterface, 9, u32(void* block)>;
using SetNodeID = Slot<ExpandingHeapInterface, 13, u32(u32 id)>;
using GetNodeID = Slot<ExpandingHeapInterface, 14, u32()>;
using Slot15 = Slot<ExpandingHeapInterface, 15, u32()>;
}  // namespace heap_slot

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
