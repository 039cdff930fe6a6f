// Stand-in for the game's message dispatch until it is built: no receiver has a
// message waiting.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

WEAK void* cshim_Message_Next(void*) { return nullptr; }
