// The C entries of the game's intrusive list: the sound library's lists (its
// heap levels and blocks, players and streams) and the list forwarders of the
// system layer reach the framework's AllocatorList through them. A list head is
// the framework's 12-byte record (head, tail, count, link offset); the item's
// two links lie at the link offset.
#include "hal/memory/memory_helper_services.h"
#include "hal/sdat/sound_game_services.h"
#include "src/framework/heap.h"

static_assert(sizeof(SndList) == sizeof(AllocatorList) && offsetof(SndList, link_offset) == offsetof(AllocatorList, link_offset));
static_assert(sizeof(SndLink) == sizeof(AllocatorLink));

namespace {
AllocatorList* list_of(void* list) { return static_cast<AllocatorList*>(list); }
}  // namespace

void cshim_List_Init(void* list, u16 link_offset) { list_of(list)->Init(link_offset); }
void cshim_List_Insert(void* list, void* before, void* item) { list_of(list)->InsertBefore(before, item); }
void* Heap_GetBlockList(void* list, void* item) { return list_of(list)->Prev(item); }
void cshim_List_Remove(void* list, void* item) { list_of(list)->Remove(item); }

void* cshim_ListHead_GetNext(void* list, void* item) { return list_of(list)->Next(item); }
void cshim_ListHead_Append(void* list, void* item) { list_of(list)->Append(item); }
// The push the game uses for the first item of a list: on an empty list the
// item becomes its only one; on a list that holds items already it goes in
// front of them, so nothing already linked is lost.
void cshim_ListHead_PushFirstOnEmpty(void* list, void* item) { list_of(list)->Prepend(item); }
