// The game's intrusive list as the sound library (its heap levels and blocks,
// players and streams) reaches it: the framework's AllocatorList under the
// list head the caller holds. A head is the framework's 12-byte record (head,
// tail, count, link offset); the item's two links lie at the link offset.
#include "hal/memory/list_forwarders.h"
#include "hal/sdat/sound_game_services.h"
#include "src/framework/heap.h"

static_assert(sizeof(SndList) == sizeof(AllocatorList) && offsetof(SndList, link_offset) == offsetof(AllocatorList, link_offset));
static_assert(sizeof(SndLink) == sizeof(AllocatorLink));

namespace {
AllocatorList* list_of(void* list) { return static_cast<AllocatorList*>(list); }
}  // namespace

void* Heap_GetBlockList(void* list, void* item) { return list_of(list)->Prev(item); }

namespace List {
void Init(void* list, u16 link_offset) { list_of(list)->Init(link_offset); }
void Insert(void* list, void* before, void* item) { list_of(list)->InsertBefore(before, item); }
void Remove(void* list, void* item) { list_of(list)->Remove(item); }
void* GetNext(void* list, void* item) { return list_of(list)->Next(item); }
void Append(void* list, void* item) { list_of(list)->Append(item); }
// The push the game uses for the first item of a list: on an empty list the
// item becomes its only one; on a list that holds items already it goes in
// front of them, so nothing already linked is lost.
void PushFirstOnEmpty(void* list, void* item) { list_of(list)->Prepend(item); }
}  // namespace List
