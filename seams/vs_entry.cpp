// Stand-ins for the versus entry scene's neighbours until they exist: the
// lobby heap stays as it is.

#include "seams/weak.h"
#include "src/versus/vs_entry_services.h"

WEAK void* vs_lobby_heap_enter() { return nullptr; }
WEAK void vs_lobby_heap_leave(void*) {}
