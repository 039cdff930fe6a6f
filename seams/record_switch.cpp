// Stand-ins for the game's record switch (the pause and resume of a timed
// record around a long piece of work) until it is built: nothing is paused, and
// the previous state is always 0.

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"
#include "seams/weak.h"

WEAK u32 func_0201a9ec(void*) { return 0; }
WEAK void func_0201a96c(void*, u32) {}
