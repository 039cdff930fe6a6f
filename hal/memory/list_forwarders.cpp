/*
 * Passes list calls on to the framework's own list functions with the arguments in the same order,
 * adding no checks.
 */
#include "hal/memory/list_forwarders.h"

#include "hal/memory/memory_helper_services.h"

namespace List {

void* GetNext(void* list, void* item) { return cshim_ListHead_GetNext(list, item); }
void Append(void* list, void* item) { cshim_ListHead_Append(list, item); }
void PushFirstOnEmpty(void* list, void* item) { cshim_ListHead_PushFirstOnEmpty(list, item); }

}  // namespace List
