// The C entry of the game heap's allocation with alignment 4. Alone in its
// unit, so that a test program that serves the allocation itself does not
// pull this one in beside it.
#include "hal/level/harness_probes.h"
#include "src/framework/heap.h"

void* cshim_Memory_AllocAligned4(u32 size) { return Memory::AllocAligned4(size); }
