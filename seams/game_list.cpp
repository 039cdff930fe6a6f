// Stand-ins for the game's intrusive list until it is built: every list is
// empty and nothing is linked in.

#include "hal/memory/memory_helper_services.h"
#include "seams/weak.h"

WEAK void* cshim_ListHead_GetNext(void*, void*) { return nullptr; }
WEAK void cshim_ListHead_Append(void*, void*) {}
WEAK void cshim_ListHead_PushFirstOnEmpty(void*, void*) {}
