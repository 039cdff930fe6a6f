// Stand-ins for the versus entry scene's neighbours until they exist: the
// texts no routine is known for print nothing and the lobby heap stays as it
// is.

#include "seams/weak.h"
#include "src/versus/vs_entry_services.h"

WEAK void VsTextOff() {}
WEAK void VsShowWinnerName(int) {}
WEAK void VsClearJoinRows() {}
WEAK void* vs_lobby_heap_enter() { return nullptr; }
WEAK void vs_lobby_heap_leave(void*) {}
