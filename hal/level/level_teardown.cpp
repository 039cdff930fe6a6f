// The teardown of a level change: every actor but the Stage is marked and run
// through the process-list passes in rounds; quarantined actors are reaped from
// every list and the scene tree; what survives the rounds is named, dropped from
// the lists and the tree and freed, so that nothing of the old level is carried
// into the next one.
#include <cstdio>
#include <vector>

#include "hal/level/level_change.h"
#include "hal/level/level_diagnostics.h"
#include "hal/level/level_services.h"
#include "host/frame/process_list_pass.h"
#include "host/settings/env_switch.h"
#include "hosting/actors/quarantine.h"
#include "platform/memory_probe.h"
#include "src/framework/framework.h"

// The actor id table's names (hosting/actors/actor_registry.h).
const char* actor_class_name(u32 id);

namespace {

// Upper bound on the mark-and-pass rounds. The loop leaves as soon as no unfrozen actor remains,
// so 16 is reached only when something refuses to go.
constexpr int kRounds = 16;
constexpr int kCollectCap = 4096;
// Bounds the walks over lists and tree, so that links damaged into a cycle end the walk instead of
// hanging the level change.
constexpr int kListSteps = 8192;
// Caps a tree snapshot, and also sizes the stack array that receives the game's actor list at the
// end of the teardown.
constexpr int kTreeCap = 1024;

struct NamedList {
    const char* name;
    ProcessList* list;
};

// Ids above 1023 get "?" without asking the table, and so does an id the table has no name for, so
// the result can go straight to a %s.
const char* actor_name(u16 id) {
    if (id > 1023) return "?";
    const char* n = actor_class_name(id);
    return n ? n : "?";
}

// The null test matters when there is no current Stage: without it an ownerless node would compare
// equal to the null Stage and be spared.
bool is_stage(const fBase_c* p) { return p && p == stage_current(); }

// A list node's or tree node's owner word that does not lead to a whole
// readable object is torn (a stray write); such an actor is named by its
// address only, never marked, called or freed.
bool readable(const fBase_c* p) { return p && memory_readable(p, sizeof(fBase_c)); }

// The processes of the behaviour and pending lists that are not the Stage and
// not frozen.
std::vector<fBase_c*> collect_live(bool include_frozen) {
    // Torn owner words are collected too, so a caller must test readable() before touching an
    // entry. Nothing removes duplicates: an actor with a node on both lists appears twice.
    std::vector<fBase_c*> out;
    for (ProcessList* list : {ProcessManager::BehaviorList(), ProcessManager::CreateList()}) {
        int steps = 0;
        for (ProcessListNode* n = list->head; n && steps < kListSteps; n = n->next, ++steps) {
            fBase_c* p = n->owner.get();
            if (!p || is_stage(p)) continue;
            if (!include_frozen && actor_is_quarantined(p)) continue;
            // A full result is returned as it stands, with no sign that it was cut short, so a
            // count taken from it stops at 4096.
            if (static_cast<int>(out.size()) >= kCollectCap) return out;
            out.push_back(p);
        }
    }
    return out;
}

// The pointers stay null until bind_lists() runs. quarantine_reap() and list_of() dereference them
// unchecked, so the binding has to come first.
NamedList lists[] = {{"behaviour", nullptr}, {"pending", nullptr}, {"render", nullptr}, {"cleanup", nullptr}};
void bind_lists() {
    lists[0].list = ProcessManager::BehaviorList();
    lists[1].list = ProcessManager::CreateList();
    lists[2].list = ProcessManager::RenderList();
    lists[3].list = ProcessManager::CleanupList();
}

// Unlinks the nodes of one list whose owner passes `drop`; returns how many.
template <class F> int unlink_list(ProcessList* list, F&& drop) {
    int dropped = 0, steps = 0;
    ProcessListNode* n = list->head;
    while (n && steps++ < kListSteps) {
        // The successor is read before the node can be removed, because the walk cannot rely on
        // the links of an unlinked node.
        ProcessListNode* next = n->next;
        fBase_c* p = n->owner.get();
        // The predicate also sees nodes with a null owner and has to decide about them itself.
        if (drop(p, n)) {
            ProcessList::Remove(list, n);
            ++dropped;
        }
        n = next;
    }
    return dropped;
}

// The tree nodes below the root (pre-order) that pass `pick`, at most kTreeCap;
// false when the walk did not finish.
template <class F> bool tree_nodes(std::vector<ProcessTreeNode*>& out, int* steps_taken, F&& pick) {
    ProcessTree* tree = ProcessManager::SceneTree();
    int steps = 0;
    for (ProcessTreeNode* n = tree->root; n; n = ProcessTree::Next(n)) {
        // The step count covers nodes that `pick` rejects as well, so a large or cyclic tree ends
        // the walk even when few nodes match.
        if (++steps > kListSteps) {
            *steps_taken = steps;
            return false;
        }
        if (!pick(n)) continue;
        // The cap is tested only when a further match turns up: exactly 1024 matches still count
        // as a finished walk, while a 1025th returns false with the first 1024 in `out`.
        if (static_cast<int>(out.size()) >= kTreeCap) {
            *steps_taken = steps;
            return false;
        }
        out.push_back(n);
    }
    *steps_taken = steps;
    return true;
}

// Quarantine reap (step 3).
void quarantine_reap() {
    // With nothing frozen there is nothing to reap, and both walks are skipped.
    if (quarantine_frozen_count() == 0) return;
    int reaped_nodes = 0;
    for (const NamedList& l : lists) {
        unlink_list(l.list, [&](fBase_c* p, ProcessListNode* n) {
            // Ownerless nodes are left alone here; the later pass over the same lists drops them.
            if (!p || !actor_is_quarantined(p)) return false;
            if (readable(p))
                std::fprintf(stderr,
                             "  [lvl] %s list: REAPED frozen node %p (actor %p id 0x%x %s) -- quarantined, so its cleanup never ran\n",
                             l.name, static_cast<void*>(n), static_cast<void*>(p), p->profileId, actor_name(p->profileId));
            else
                std::fprintf(stderr,
                             "  [lvl] %s list: REAPED frozen node %p (actor %p id UNREADABLE) -- quarantined, so its cleanup never ran\n",
                             l.name, static_cast<void*>(n), static_cast<void*>(p));
            ++reaped_nodes;
            return true;
        });
    }
    // The frozen nodes are gathered before any is removed, since removing one during the walk
    // would change the links the walk follows.
    std::vector<ProcessTreeNode*> frozen;
    int steps = 0;
    const bool finished =
        tree_nodes(frozen, &steps, [](ProcessTreeNode* n) { return n->owner && actor_is_quarantined(n->owner.get()); });
    int stuck = 0;
    if (!finished) {
        std::fprintf(stderr, "  [lvl] scene tree: FROZEN WALK DID NOT FINISH (cap %d) -- the freeze set will be kept\n",
                     kTreeCap);
        // An unfinished walk may have missed frozen nodes, so it counts as one stuck node and
        // keeps the freeze set, even if each node that was found is removed.
        stuck = 1;
    }
    // Pre-order puts a parent before its children, so going backwards removes children first. With
    // C under B under A the snapshot is A, B, C and the removals run C, B, A; forwards, A would be
    // refused because it still has a child.
    for (auto it = frozen.rbegin(); it != frozen.rend(); ++it) {
        ProcessTreeNode* n = *it;
        if (ProcessTree::Remove(ProcessManager::SceneTree(), n)) {
            std::fprintf(stderr, "  [lvl] scene tree: REAPED frozen node %p (actor %p)\n", static_cast<void*>(n),
                         static_cast<void*>(n->owner.get()));
        } else {
            std::fprintf(stderr, "  [lvl] scene tree: COULD NOT DROP frozen node %p (actor %p) -- it still has children\n",
                         static_cast<void*>(n), static_cast<void*>(n->owner.get()));
            ++stuck;
        }
    }
    const u32 count = quarantine_frozen_count();
    // While a frozen node is still linked, its actor must stay marked as frozen: clearing the set
    // would let later passes treat it as an ordinary actor. The set is therefore cleared all or
    // nothing.
    if (stuck) {
        std::fprintf(stderr,
                     "  [lvl] quarantine: %d frozen node(s) could not be unlinked -- KEEPING the freeze set (%d actor%s) rather than handing a dead actor back to the walk\n",
                     stuck, int(count), count == 1 ? "" : "s");
        return;
    }
    std::fprintf(stderr, "  [lvl] quarantine: %d frozen actor%s reaped from every list and the scene tree; CLEARING the freeze set\n",
                 int(count), count == 1 ? "" : "s");
    quarantine_reset();
}

// Compares addresses without reading the actor, so it also works for a torn owner. The first
// matching list wins, and "no" completes the log phrase "on the no list".
const char* list_of(const fBase_c* p) {
    for (const NamedList& l : lists) {
        int steps = 0;
        for (ProcessListNode* n = l.list->head; n && steps < kListSteps; n = n->next, ++steps)
            if (n->owner.get() == p) return l.name;
    }
    return "no";
}

}  // namespace

// Precondition: no list or tree node may still lead to the actor, because its storage is gone on
// return. The order is fixed: its own heap and resources are released while the object is still
// whole, then it is destroyed, then its memory is returned.
void process_free_unlinked(fBase_c* p) {
    if (Heap* heap = p->ownHeap) {
        // Cleared before the teardown so that nothing run afterwards, the destructor included, can
        // reach the dead heap through the actor.
        p->ownHeap = nullptr;
        heap->Teardown();
    }
    if (p->loader) p->ReleaseResources();
    // A complete destructor ends the object but does not release its storage, which is why the
    // memory is handed back separately.
    slot_call<slot::CompleteDestructor>(p, 0u);
    Memory::FreeToHeap(p, static_cast<Heap*>(Memory::game_heap()));
}

// Counts nodes on the behaviour and pending lists, frozen and torn owners included and the Stage
// left out. Render and cleanup lists are not looked at.
int level_live_actor_count() { return static_cast<int>(collect_live(true).size()); }

// The order of the steps carries the safety: actors first get the chance to clean up after
// themselves, then links are cut by force, and memory is freed only once lists and tree have been
// dealt with. The result is 1 even when leftovers could not be freed.
int level_teardown() {
    bind_lists();
    debug_spawn_counter_reset();
    const bool trace = switch_present("VORNAX_TRACE_LEVEL");
    if (trace) {
        std::vector<ProcessTreeNode*> all;
        int steps = 0;
        tree_nodes(all, &steps, [](ProcessTreeNode*) { return true; });
        int owned = 0;
        for (ProcessTreeNode* n : all) owned += n->owner ? 1 : 0;
        std::vector<fBase_c*> live = collect_live(true);
        fBase_c* first = live.empty() ? nullptr : live.front();
        bool in_tree = false;
        // With no live actor `first` is null and the flag stays false, so an ownerless tree node
        // is not taken for a match.
        for (ProcessTreeNode* n : all) in_tree |= first && n->owner.get() == first;
        ProcessTree* tree = ProcessManager::SceneTree();
        std::fprintf(stderr,
                     "  [lvl] teardown entry: %d live | scene tree head %p cb %p, %d node(s), %d owned | first live actor %p %s in the tree | %d spawn(s) refused by the tree this session\n",
                     int(live.size()), static_cast<void*>(tree->root.get()),
                     reinterpret_cast<void*>(static_cast<uintptr_t>(tree->step.raw)), int(all.size()), owned,
                     static_cast<void*>(first), in_tree ? "IS" : "is NOT", int(process_failed_links()));
        if (auto* stage = static_cast<fBase_c*>(stage_current())) {
            const ProcessTreeNode& n = stage->treeNode;
            std::fprintf(stderr, "  [lvl] teardown entry: Stage %p node %p {parent %p, firstChild %p, nextSibling %p}\n",
                         static_cast<void*>(stage), static_cast<const void*>(&n), static_cast<void*>(n.parent.get()),
                         static_cast<void*>(n.firstChild.get()), static_cast<void*>(n.next.get()));
        }
        if (first) {
            const ProcessTreeNode& n = first->treeNode;
            std::fprintf(stderr, "  [lvl] teardown entry: actor %p node %p {parent %p%s, firstChild %p, nextSibling %p}\n",
                         static_cast<void*>(first), static_cast<const void*>(&n), static_cast<void*>(n.parent.get()),
                         n.parent && is_stage(n.parent->owner.get()) ? " = THE STAGE" : "",
                         static_cast<void*>(n.firstChild.get()), static_cast<void*>(n.next.get()));
        }
    }

    // Step 2: the rounds.
    for (int round = 0; round < kRounds; ++round) {
        // Frozen actors are left out; since their cleanup does not run, counting them would keep
        // the loop going through all its rounds.
        std::vector<fBase_c*> live = collect_live(false);
        if (live.empty()) break;
        int marked = 0;
        for (fBase_c* p : live) {
            // An actor marked in an earlier round is not marked again, so a later round can report
            // 0 marked and still have actors left.
            if (!readable(p) || p->shouldBeKilled) continue;
            p->MarkForDestruction();
            ++marked;
        }
        k1_tree_pass();
        k1_list_pass();
        k1_tree_pass();
        // Collected anew because the passes may have destroyed actors that `live` still points to;
        // those pointers must not be used from here on.
        const int left = static_cast<int>(collect_live(false).size());
        if (trace) std::fprintf(stderr, "  [lvl] teardown round %d: marked %d, %d left\n", round, marked, left);
        if (left == 0) break;
    }

    // Step 3.
    quarantine_reap();

    // Step 4: the survivors are named and then freed.
    std::vector<fBase_c*> survivors = collect_live(true);
    // This block only reports. The dropping and freeing below works from the lists and the tree
    // themselves, not from `survivors`.
    if (!survivors.empty()) {
        std::fprintf(stderr,
                     "  [lvl] TEARDOWN DID NOT CONVERGE: %d actors still live after %d rounds -- the rounds have already "
                     "destroyed the rest of the level, so the change goes on: the survivors are named below, dropped from "
                     "every list and the scene tree by name and freed\n",
                     int(survivors.size()), kRounds);
        for (fBase_c* p : survivors) {
            const char* frozen = actor_is_quarantined(p) ? " -- QUARANTINE-FROZEN" : "";
            if (readable(p))
                std::fprintf(stderr, "  [lvl]   STILL LIVE: actor %p id 0x%x (%s) on the %s list, marked %d%s\n",
                             static_cast<void*>(p), p->profileId, actor_name(p->profileId), list_of(p), p->shouldBeKilled,
                             frozen);
            else
                std::fprintf(stderr,
                             "  [lvl]   STILL LIVE: actor %p id UNREADABLE (the owner word is torn -- a stray write, not a cleanup that never ran) on the %s list%s\n",
                             static_cast<void*>(p), list_of(p), frozen);
        }
    }

    // Step 5: every list node whose object is not the Stage.
    std::vector<fBase_c*> dropped;
    // Keeps each actor once. One with nodes on both the behaviour and the render list is met
    // twice, and a second entry would mean a second free.
    auto remember = [&](fBase_c* p) {
        for (fBase_c* d : dropped)
            if (d == p) return;
        dropped.push_back(p);
    };
    for (const NamedList& l : lists) {
        unlink_list(l.list, [&](fBase_c* p, ProcessListNode* n) {
            if (is_stage(p)) return false;
            if (readable(p)) {
                std::fprintf(stderr, "  [lvl] %s list: DROPPED dangling node %p (actor %p id 0x%x %s) -- its cleanup never unlinked\n",
                             l.name, static_cast<void*>(n), static_cast<void*>(p), p->profileId, actor_name(p->profileId));
                // Only readable owners become candidates for freeing. A torn or null owner loses
                // its node and nothing more.
                remember(p);
            } else if (p) {
                std::fprintf(stderr, "  [lvl] %s list: DROPPED dangling node %p (actor %p id UNREADABLE) -- its cleanup never unlinked\n",
                             l.name, static_cast<void*>(n), static_cast<void*>(p));
            }
            return true;
        });
    }

    // Step 6: the scene-tree nodes that are not the Stage's, deepest first.
    std::vector<ProcessTreeNode*> nodes;
    int steps = 0;
    // is_stage() is false for null, so ownerless nodes are picked too.
    const bool finished = tree_nodes(nodes, &steps, [](ProcessTreeNode* n) { return !is_stage(n->owner.get()); });
    if (!finished)
        std::fprintf(stderr,
                     "  [lvl] scene tree: WALK DID NOT FINISH (%d nodes snapshotted, cap %d, steps %d) -- nodes past this point are NOT dropped and will survive into the next level\n",
                     int(nodes.size()), kTreeCap, steps);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        ProcessTreeNode* n = *it;
        fBase_c* p = n->owner.get();
        // Removal fails while the node still has children, for instance when the Stage's node
        // hangs below it or a child lay beyond the snapshot.
        const bool ok = ProcessTree::Remove(ProcessManager::SceneTree(), n);
        const char* verdict = ok ? "DROPPED" : "COULD NOT DROP";
        if (p && !readable(p)) {
            std::fprintf(stderr, "  [lvl] scene tree: %s dangling node %p (actor %p id UNREADABLE) -- its cleanup never unlinked\n",
                         verdict, static_cast<void*>(n), static_cast<void*>(p));
            continue;
        }
        std::fprintf(stderr, "  [lvl] scene tree: %s dangling node %p (actor %p id 0x%x %s) -- its cleanup never unlinked\n",
                     verdict, static_cast<void*>(n), static_cast<void*>(p), p ? p->profileId : 0u,
                     p ? actor_name(p->profileId) : "?");
        // An actor whose node stayed in the tree is not added here, though the list pass may
        // already have remembered it; the check before the free catches that case.
        if (ok && p) remember(p);
    }

    // Whatever was dropped and is in no list and not in the tree any more is
    // freed rather than carried into the next level.
    std::vector<ProcessTreeNode*> still;
    int tree_steps = 0;
    // A second walk over what is left, the Stage included, gives proof of absence: an actor may be
    // freed only if no remaining node names it.
    const bool walked = tree_nodes(still, &tree_steps, [](ProcessTreeNode*) { return true; });
    if (!walked && !dropped.empty())
        std::fprintf(stderr, "  [lvl] %d leftover actor(s) NOT freed: the scene tree could not be walked to the end\n",
                     int(dropped.size()));
    std::vector<fBase_c*> freed;
    // After an unfinished walk that proof is lacking, so the loop runs over an empty vector and
    // the actors are leaked rather than left dangling in the tree.
    for (fBase_c* p : walked ? dropped : std::vector<fBase_c*>{}) {
        bool in_tree = false;
        for (ProcessTreeNode* n : still) in_tree |= n->owner.get() == p;
        // The quarantine test matters when the freeze set was kept earlier: those actors are not
        // freed even if no tree node was found for them.
        if (in_tree || actor_is_quarantined(p)) {
            std::fprintf(stderr, "  [lvl] leftover actor %p id 0x%x (%s) is still in the scene tree: NOT freed\n",
                         static_cast<void*>(p), p->profileId, actor_name(p->profileId));
            continue;
        }
        std::fprintf(stderr, "  [lvl] freed the leftover actor %p id 0x%x (%s) rather than carrying it into the next level\n",
                     static_cast<void*>(p), p->profileId, actor_name(p->profileId));
        process_free_unlinked(p);
        // From here the pointer serves only for address comparison and must not be dereferenced.
        freed.push_back(p);
    }

    // The game's actor list: what is left on it but the Stage after the frees
    // (an actor's destructor unlinks its own node) is dropped.
    ActorListEntry nodes_left[kTreeCap];
    // The entries are copied out first, so unlinking nodes below does not disturb the iteration.
    const int on_list = actor_list_nodes(nodes_left, kTreeCap);
    for (int i = 0; i < on_list; ++i) {
        fBase_c* p = nodes_left[i].owner;
        if (is_stage(p)) continue;
        bool was_freed = false;
        for (fBase_c* f : freed) was_freed |= f == p;
        // This test comes before readable(): freed memory can still be mapped, so a readable
        // address does not prove a live actor, and its id must not be read.
        if (was_freed)
            std::fprintf(stderr, "  [lvl] actor list: DROPPED dangling node %p (actor %p, freed above) -- its destructor never unlinked\n",
                         nodes_left[i].node, static_cast<void*>(p));
        else if (readable(p))
            std::fprintf(stderr, "  [lvl] actor list: DROPPED dangling node %p (actor %p id 0x%x %s) -- its cleanup never unlinked\n",
                         nodes_left[i].node, static_cast<void*>(p), p->profileId, actor_name(p->profileId));
        else if (p)
            std::fprintf(stderr, "  [lvl] actor list: DROPPED dangling node %p (actor %p id UNREADABLE) -- its cleanup never unlinked\n",
                         nodes_left[i].node, static_cast<void*>(p));
        // Reached for each entry but the Stage's, including those with a null owner, which are
        // unlinked without a log line.
        actor_list_unlink(nodes_left[i].node);
    }

    // Step 7.
    level_player_words_clear();
    return 1;
}
