// The game's intrusive list, as the system layer reaches it with the list head
// first (src/framework/list_entries.cpp): a head is the framework's 12-byte
// record (head, tail, count, link offset), an item's two links lie at the
// link offset.
#pragma once

#include "hosting/types.h"

namespace List {
void Init(void* list, u16 link_offset);
// Links `item` in before `before` (at the end for null).
void Insert(void* list, void* before, void* item);
void Remove(void* list, void* item);
// The item after `item` (the first one for null); null at the end.
void* GetNext(void* list, void* item);
void Append(void* list, void* item);
void PushFirstOnEmpty(void* list, void* item);
}  // namespace List
