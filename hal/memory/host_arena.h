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
//
// The fixed base lies between the console's ranges and the program's image
// (0x08000000 up to where the image begins): the kernel never places anything
// there on its own, and the program's brk heap, which starts at a random place
// above the image, can never reach it. The size is therefore bounded by the
// room below the image (128 MiB).
#pragma once

#include "hosting/types.h"

inline constexpr u32 kHostArenaFixedBase = 0x08000000;
// The game's OS arena 0 bounds in the shared system block.
inline constexpr u32 kOsArenaLowWord = 0x027FFDA0;
inline constexpr u32 kOsArenaHighWord = 0x027FFDC4;

// Creates the arena (first call only): VORNAX_HOST_ARENA_MB MiB (8 when unset
// or 0) at the fixed base, else in low memory aligned to 64 KiB with
// "[savestate] arena not at fixed base; disk states off this run". A size that
// does not fit below the program's image is refused with a line naming it and
// the arena keeps 8 MiB.
void host_arena_init();
// The most MiB VORNAX_HOST_ARENA_MB may ask for: the room from the fixed base to
// the start of the program's image.
u32 host_arena_max_mib();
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
