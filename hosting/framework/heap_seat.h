// The game's ExpandingHeap table: its 16 slots in the console's order, as the
// framework's heap entries and table seats dispatch them. The table itself is
// filled by seat_expanding_heap_table (hal/memory/hosted_tables.h).
#pragma once

#include "hosting/seats/seat.h"
#include "hosting/types.h"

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
