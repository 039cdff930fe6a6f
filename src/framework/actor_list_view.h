// The level teardown's view of the game's actor list: each node with its
// owner, in list order, and the unlink of one node.
//
// Start and stop: nothing. No registers are hooked. State: the game's actor
// list itself (actor_list_head and actor_list_tail, src/framework/actor.h).
#pragma once

struct fBase_c;

struct ActorListEntry {
    void* node;
    fBase_c* owner;
};
// The nodes of the list, at most `capacity`, in list order; gives the count.
int actor_list_nodes(ActorListEntry* out, int capacity);
// Unlinks one node (null: nothing) and clears its links.
void actor_list_unlink(void* node);
