/*
 * Copies the actor list out as node and owner pairs and unlinks single nodes, so a caller can work
 * from its copy while the list shrinks.
 */
#include "src/framework/actor_list_view.h"

#include "src/framework/actor.h"

int actor_list_nodes(ActorListEntry* out, int capacity) {
    int n = 0;
    for (ActorListNode* node = actor_list_head(); node && n < capacity; node = node->next.get())
        out[n++] = {node, node->owner.get()};
    return n;
}

void actor_list_unlink(void* entry) {
    auto* node = static_cast<ActorListNode*>(entry);
    if (!node) return;
    ActorListNode* prev = node->prev.get();
    ActorListNode* next = node->next.get();
    if (prev)
        prev->next = next;
    else if (actor_list_head() == node)
        actor_list_head() = next;
    if (next)
        next->prev = prev;
    else if (actor_list_tail() == node)
        actor_list_tail() = prev;
    // With its links cleared, unlinking the node again changes nothing.
    node->prev = node->next = nullptr;
}
