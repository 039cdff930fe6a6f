// Two hosted method tables in the console's slot order, each word a 32-bit host
// entry point: the game's ExpandingHeap table and the collision world's dBgW
// table. Both live in the host's static storage and are filled by their seat
// routines at the first level bring-up.
#pragma once

#include "hosting/types.h"

inline constexpr int kExpandingHeapSlots = 16;
inline constexpr int kCollisionWorldSlots = 13;

// Slots 0, 1, 2, 5, 10, 11 and 12 stop with "FATAL: ExpandingHeap vtable slot
// %d dispatched with no caller evidence (see heap_vtable)"; 3 allocates, 4 frees,
// 6 returns 1, 7 does nothing, 8 resizes a block, 9 sizes it, 13 sets the node id,
// 14 returns the heap's allocator word, 15 returns 0.
void seat_expanding_heap_table();
u32* expanding_heap_table();

// 0 destroy, 1 destroy and free, 2 returns 0, 3-5 empty (0), 6-8 return 0, 9 the
// world's query with its five arguments, 10 and 12 the world's own slot-10 and
// slot-12 operations, 11 returns 0.
void seat_collision_world_table();
u32* collision_world_table();
