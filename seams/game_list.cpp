// Stand-ins for the game's intrusive list until it is built: every list is
// empty and nothing is linked in.

#include "hal/memory/memory_helper_services.h"
#include "hal/sdat/sound_game_services.h"
#include "seams/weak.h"

WEAK void* cshim_ListHead_GetNext(void*, void*) { return nullptr; }
WEAK void cshim_ListHead_Append(void*, void*) {}
WEAK void cshim_ListHead_PushFirstOnEmpty(void*, void*) {}

// The sound library's lists: nothing is linked in, so no player object is ever
// free and every sound start fails.
WEAK void cshim_List_Init(void*, u16) {}
WEAK void cshim_List_Insert(void*, void*, void*) {}
WEAK void* Heap_GetBlockList(void*, void*) { return nullptr; }
WEAK void cshim_List_Remove(void*, void*) {}
