// The C entry of the default heap's 4-aligned allocation, which the sound
// start-up takes its sound heap from (a unit of its own, so a program that
// reaches the frame heap's entries does not bring this one in).
#include "hal/sdat/sound_game_services.h"
#include "src/framework/heap.h"

void* cshim_Memory_AllocAligned4(u32 size) { return Memory::AllocAligned4(size); }
