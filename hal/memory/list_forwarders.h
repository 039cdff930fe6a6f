// The game's list entry points, forwarded to its intrusive list.
#pragma once

namespace List {
// The item after `item` (the first one for null); null at the end.
void* GetNext(void* list, void* item);
void Append(void* list, void* item);
void PushFirstOnEmpty(void* list, void* item);
}  // namespace List
