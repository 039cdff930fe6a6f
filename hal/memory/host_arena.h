// hal/memory: the host arena and the memory helpers. The fixed arena that holds
// the game's heaps, the game's fill and copy routines, plain words of the fixed
// ranges, list forwarders, matrix initialisers, the shared do-nothing bodies and
// two hosted method tables. Calls the platform layer, the register layer
// (qvo/io), hosting and host/settings; the game's heap, list and collision
// classes through game_heap.h and memory_helper_services.h.
//
// The host arena: the block of memory at a fixed address that holds the game's
// heaps, so pointers into them mean the same in every process (disk savestates
// rely on that). Every query creates the arena on first use.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kHostArenaFixedBase = 0x30000000;
// The game's OS arena 0 bounds in the shared system block.
inline constexpr u32 kOsArenaLowWord = 0x027FFDA0;
inline constexpr u32 kOsArenaHighWord = 0x027FFDC4;

// Creates the arena (first call only): VORNAX_HOST_ARENA_MB MiB (8 when unset
// or 0) at the fixed base, else in low memory aligned to 64 KiB with
// "[savestate] arena not at fixed base; disk states off this run".
void host_arena_init();
u32 host_arena_base();
// The low bound; once the OS arena words are seeded it lives in the shared block.
u32 host_arena_low();
u32 host_arena_high();
// Whether the arena sits at the fixed base.
bool port_arena_is_fixed();
void host_arena_set_low(u32 address);
// Once: writes the bounds to the game's OS arena words and prints
// "[arena] OS arena 0 seeded: lo %08x hi %08x".
void host_arena_seed_os();
// Whether a block lies inside [base, high): the global delete sends such blocks
// to the game's default heap and every other block to the C runtime. Does not
// create the arena.
bool host_arena_owns(const void* block);
