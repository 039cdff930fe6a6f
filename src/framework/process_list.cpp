/*
 * Keeps processes in four doubly linked lists and one tree, and steps them through a frame. In the
 * tree pass a process's nodeA moves between the create, behaviour and cleanup lists, while nodeB
 * serves the render list. StepFrame walks the lists first and the tree last; the list steps run a
 * process's slots, and VisitProcess then carries out the kills, additions and priority changes
 * requested meanwhile. A process queued by one frame's tree pass is therefore stepped from its new
 * list in the next frame. SeatLists has to run before any walk, because a list without a step
 * routine is skipped.
 */
#include "src/framework/process_list.h"

#include "hal/boot/boot_services.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/os_thread.h"
#include "host/settings/env_switch.h"
#include "hosting/actors/actor_services.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "src/framework/process_create.h"

namespace {

// The four process lists, the scene tree, the phase, the node being stepped
// and the game's frame clock: the world's own, so they live in the image.
struct ProcessListWords {
    ProcessList cleanup, create, behaviour, render;
    ProcessTree tree;
    ProcessListNode* current;
    u32 phase;  // kPhaseIdle is 0
    u32 frame_counter;
};
static_assert(kPhaseIdle == 0, "the phase starts as the image's zero bytes");
VX_IMAGE_BAND_OBJECT(ProcessListWords, vx_process_list_words, 112);

// The tree pass and the four phases.
s32 step_pending(void* p) { return ProcessList::StepPending(p); }
s32 step_behavior(void* p) { return ProcessList::StepBehavior(p); }
s32 step_render(void* p) { return ProcessList::StepRender(p); }
s32 step_cleanup(void* p) { return ProcessList::StepCleanup(p); }
s32 visit_process(void* p) { return ProcessTree::VisitProcess(p); }

// The comma expression runs SeatLists for its effect while this unit's statics are initialised;
// the stored value itself carries no information.
[[maybe_unused]] const bool g_seated = (ProcessManager::SeatLists(), true);

// The pointer must be the address of the fBase_c itself, since a cast from void* adjusts nothing.
// The seated owner offsets of 0 keep that true.
fBase_c* as_process(void* p) { return static_cast<fBase_c*>(p); }

ProcessWalkCounts g_walk_counts = {};

// The counters of a walked list, or null for a list of none of the kinds.
int walk_kind(const ProcessList* list) {
    // Kinds are told by address, not by step routine, so a ProcessList held elsewhere gives -1 and
    // is walked without being counted.
    if (list == &vx_process_list_words.create) return kWalkCreate;
    if (list == &vx_process_list_words.behaviour) return kWalkBehavior;
    if (list == &vx_process_list_words.render) return kWalkRender;
    if (list == &vx_process_list_words.cleanup) return kWalkCleanup;
    return -1;
}

}  // namespace

ProcessWalkCounts& process_walk_counts() { return g_walk_counts; }

// Must name the same routines that SeatLists binds: a change to one needs the same change in the
// other. An unknown kind gives 0.
u32 process_seated_step(int kind) {
    switch (kind) {
    case kWalkTree: return Fn32<ProcessStepRoutine>(&visit_process).raw;
    case kWalkCreate: return Fn32<ProcessStepRoutine>(&step_pending).raw;
    case kWalkBehavior: return Fn32<ProcessStepRoutine>(&step_behavior).raw;
    case kWalkRender: return Fn32<ProcessStepRoutine>(&step_render).raw;
    case kWalkCleanup: return Fn32<ProcessStepRoutine>(&step_cleanup).raw;
    default: return 0;
    }
}

u32& process_phase() { return vx_process_list_words.phase; }

namespace ProcessManager {
ProcessList* CleanupList() { return &vx_process_list_words.cleanup; }
ProcessList* CreateList() { return &vx_process_list_words.create; }
ProcessList* BehaviorList() { return &vx_process_list_words.behaviour; }
ProcessList* RenderList() { return &vx_process_list_words.render; }
ProcessTree* SceneTree() { return &vx_process_list_words.tree; }
}  // namespace ProcessManager

// ---- Lists ----

bool ProcessList::Append(ProcessList* list, ProcessListNode* node) {
    // The node's old links are overwritten unread, so it must be out of its former list first.
    // Appending the present tail again would make it its own successor, and a walk would never
    // end.
    if (!node) return false;
    node->prev = list->tail.get();
    node->next = nullptr;
    // A null tail means an empty list, so the node becomes the head as well as the tail.
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    return true;
}

bool ProcessList::Prepend(ProcessList* list, ProcessListNode* node) {
    if (!node) return false;
    node->prev = nullptr;
    node->next = list->head.get();
    // The mirror of Append: in an empty list the first node also has to become the tail.
    if (list->head)
        list->head->prev = node;
    else
        list->tail = node;
    list->head = node;
    return true;
}

bool ProcessList::InsertAfter(ProcessList* list, ProcessListNode* node, ProcessListNode* predecessor) {
    if (!node) return false;
    if (!predecessor) return Prepend(list, node);
    // Read before predecessor->next is overwritten. A null value means that the predecessor was
    // the tail, which then moves to the new node.
    ProcessListNode* next = predecessor->next;
    node->prev = predecessor;
    node->next = next;
    predecessor->next = node;
    if (next)
        next->prev = node;
    else
        list->tail = node;
    return true;
}

bool ProcessList::Remove(ProcessList* list, ProcessListNode* node) {
    if (!node) return false;
    // A node without a prev changes the head only if it is the head, and the tail is treated
    // alike. Removing a node that is in no list and has null links therefore leaves the list as it
    // was and still returns true.
    if (node->prev)
        node->prev->next = node->next.get();
    else if (list->head.get() == node)
        list->head = node->next.get();
    if (node->next)
        node->next->prev = node->prev.get();
    else if (list->tail.get() == node)
        list->tail = node->prev.get();
    // Null links make a second Remove harmless. They also mean that a walker cannot find its way
    // on from a removed node.
    node->prev = nullptr;
    node->next = nullptr;
    return true;
}

void ProcessList::InsertByPriority(ProcessList* list, ProcessListNode* node) {
    ProcessListNode* n = list->head;
    if (!n) {
        Append(list, node);
        return;
    }
    // The head is tested apart because the loop below only looks at successors. With priorities 2,
    // 5, 5, 9, a new 1 goes in front here, while a new 5 stops the loop at the second 5 and lands
    // before the 9.
    if (n->priority > node->priority) {
        Prepend(list, node);
        return;
    }
    while (n->next && n->next->priority <= node->priority) n = n->next;
    InsertAfter(list, node, n);
}

s32 ProcessList::ForEach(ProcessList* list) {
    // A list without a step routine returns before the counters, so it does not add to the walk
    // count either.
    if (!list->step) return 1;
    ProcessStepRoutine* step = p32_widen<ProcessStepRoutine>(list->step.raw);
    const s32 offset = list->ownerOffset;
    const int kind = walk_kind(list);
    u32 dispatched = 0;
    for (ProcessListNode* node = list->head; node;) {
        vx_process_list_words.current = node;
        // Read before the step, which may unlink the node or free its owner. A node appended while
        // an earlier one is stepped is still reached in this walk; one appended during the last
        // node's step waits for the next walk, as next is already null.
        ProcessListNode* next = node->next;
        step(reinterpret_cast<u8*>(node->owner.get()) + offset);
        ++dispatched;
        node = next;
    }
    if (kind >= 0) {
        ++g_walk_counts.walks[kind];
        g_walk_counts.dispatches[kind] += dispatched;
    }
    // A walk started from inside a step also ends here, so the outer walk then has no current node
    // until it moves on.
    vx_process_list_words.current = nullptr;
    return 1;
}

// For a node whose record is going away, so that CurrentNode does not hand out a stale pointer.
// The walk itself is unaffected, because ForEach goes on from its own local copy.
void ProcessList::ForgetCurrentNode(const ProcessListNode* node) {
    if (vx_process_list_words.current == node) vx_process_list_words.current = nullptr;
}
ProcessListNode* ProcessList::CurrentNode() { return vx_process_list_words.current; }

// The four step routines differ only in the slots handed to StepIfReady: the main one, then the
// one before it and the one after it.
s32 ProcessList::StepPending(void* p) {
    return StepIfReady<slot::InitResources, slot::BeforeInitResources, slot::AfterInitResources>(as_process(p));
}
s32 ProcessList::StepBehavior(void* p) {
    return StepIfReady<slot::Behavior, slot::BeforeBehavior, slot::AfterBehavior>(as_process(p));
}
s32 ProcessList::StepRender(void* p) {
    return StepIfReady<slot::Render, slot::BeforeRender, slot::AfterRender>(as_process(p));
}
s32 ProcessList::StepCleanup(void* p) {
    const u16 id = as_process(p)->profileId;
    const s32 r =
        StepIfReady<slot::CleanupResources, slot::BeforeCleanupResources, slot::AfterCleanupResources>(as_process(p));
    // Only id may be used from here on when r is 1; p must not be read again.
    if (r == 1) CallProfileReleaseHook(id);
    return r;
}

// ---- The tree ----

bool ProcessTree::Insert(ProcessTree* tree, ProcessTreeNode* node, ProcessTreeNode* parent) {
    if (!node) return false;
    // With a parent the tree argument is not consulted. The node's firstChild is left alone, so a
    // node brings along whatever hangs below it.
    if (parent) {
        node->parent = parent;
        node->next = nullptr;
        ProcessTreeNode* child = parent->firstChild;
        if (!child) {
            node->prev = nullptr;
            parent->firstChild = node;
        } else {
            while (child->next) child = child->next;
            child->next = node;
            node->prev = child;
        }
        return true;
    }
    // There is one root at most; a second is refused before any of the node's links change.
    if (tree->root) return false;
    tree->root = node;
    node->parent = nullptr;
    node->prev = nullptr;
    node->next = nullptr;
    return true;
}

bool ProcessTree::Remove(ProcessTree* tree, ProcessTreeNode* node) {
    // Children must be removed before their parent, otherwise their parent links would point at a
    // node outside the tree.
    if (!node || node->firstChild) return false;
    if (node->prev)
        node->prev->next = node->next.get();
    else if (node->parent)
        node->parent->firstChild = node->next.get();
    else if (tree->root.get() == node)
        tree->root = nullptr;
    // When the node was the first child its prev is null, and its successor rightly becomes a
    // first child with a null prev.
    if (node->next) node->next->prev = node->prev.get();
    node->parent = nullptr;
    node->prev = nullptr;
    node->next = nullptr;
    return true;
}

ProcessTreeNode* ProcessTree::Next(const ProcessTreeNode* node) {
    if (node->firstChild) return node->firstChild;
    // Climbs until a node has a later sibling. If A has children B and C, and B has child D, the
    // order is A, B, D, C: from D the climb reaches B, whose next is C. The climb does not stop at
    // a subtree's top, so a caller walking a subtree needs its own bound.
    for (const ProcessTreeNode* n = node; n; n = n->parent)
        if (n->next) return n->next;
    return nullptr;
}

fBase_c* ProcessTree::GetParent(const fBase_c* process) {
    const ProcessTreeNode* parent = process->treeNode.parent;
    return parent ? parent->owner.get() : nullptr;
}

s32 ProcessTree::ForEach(ProcessTree* tree) {
    if (!tree->step) return 1;
    ProcessStepRoutine* step = p32_widen<ProcessStepRoutine>(tree->step.raw);
    const s32 offset = tree->ownerOffset;
    u32 dispatched = 0;
    for (ProcessTreeNode* node = tree->root; node;) {
        // Computed before the step for the same reason as in the list walk. A child added to a
        // leaf during the leaf's own step is passed over until the next walk.
        ProcessTreeNode* next = Next(node);
        step(reinterpret_cast<u8*>(node->owner.get()) + offset);
        ++dispatched;
        node = next;
    }
    if (tree == &vx_process_list_words.tree) {
        ++g_walk_counts.walks[kWalkTree];
        g_walk_counts.dispatches[kWalkTree] += dispatched;
    }
    return 1;
}

s32 ProcessTree::VisitProcess(void* p) {
    fBase_c* process = as_process(p);
    // A kill comes before all other requests, and clearing the mark makes the move to the cleanup
    // list happen once.
    if (process->shouldBeKilled) {
        process->shouldBeKilled = 0;
        if (process->state == kProcessCreated) {
            ProcessList::Remove(&vx_process_list_words.behaviour, &process->nodeA);
            ProcessList::Remove(&vx_process_list_words.render, &process->nodeB);
        } else {
            // A process not yet created has at most nodeA linked here. If it is in no list, Remove
            // changes nothing.
            ProcessList::Remove(&vx_process_list_words.create, &process->nodeA);
        }
        // Parents are visited before their children, so prepending puts a child killed in the same
        // pass ahead of its parent. Cleanup then meets the child first, which suits
        // ProcessTree::Remove's refusal of nodes with children.
        ProcessList::Prepend(&vx_process_list_words.cleanup, &process->nodeA);
        process->state = kProcessDying;
        // The walk goes on to the children after their parent, so marks set here are met later in
        // this same pass.
        for (ProcessTreeNode* child = process->treeNode.firstChild; child; child = child->next)
            child->owner->MarkForDestruction();
        return 1;
    }
    if (const fBase_c* parent = GetParent(process)) {
        // Both bits are rebuilt from the parent on each visit, so a child's own setting does not
        // outlast the pass. A parent with kPauseDescendants gives its child kPaused, and the
        // child, visited before the grandchild, passes kPaused on. A process without a parent
        // keeps its flags.
        u8 flags = process->flags & static_cast<u8>(~(kPaused | kHidden));
        if (parent->flags & (kPauseDescendants | kPaused)) flags |= kPaused;
        if (parent->flags & (kHideDescendants | kHidden)) flags |= kHidden;
        process->flags = flags;
    }
    if (process->state == kProcessCreated) {
        // Reordering waits for this pass, when StepFrame is walking none of the lists. The new
        // priority must be copied before the insertion, which sorts by it.
        if (process->nodeA.wantedPriority != process->nodeA.priority) {
            ProcessList::Remove(&vx_process_list_words.behaviour, &process->nodeA);
            process->nodeA.priority = process->nodeA.wantedPriority;
            ProcessList::InsertByPriority(&vx_process_list_words.behaviour, &process->nodeA);
        }
        if (process->nodeB.wantedPriority != process->nodeB.priority) {
            ProcessList::Remove(&vx_process_list_words.render, &process->nodeB);
            process->nodeB.priority = process->nodeB.wantedPriority;
            ProcessList::InsertByPriority(&vx_process_list_words.render, &process->nodeB);
        }
    } else if (process->state == kProcessPending) {
        // A recreate request wins: a deferredAdd set at the same time stays for a later pass. The
        // state remains pending while the process queues for the create phase.
        if (process->recreateRequest) {
            process->recreateRequest = 0;
            ProcessList::Append(&vx_process_list_words.create, &process->nodeA);
        } else if (process->deferredAdd) {
            process->deferredAdd = 0;
            // Insertion overwrites nodeA's links, so nodeA must already have left the create list.
            // Sorting uses the present priority; a differing wantedPriority is taken up by the
            // next pass.
            ProcessList::InsertByPriority(&vx_process_list_words.behaviour, &process->nodeA);
            ProcessList::InsertByPriority(&vx_process_list_words.render, &process->nodeB);
            process->state = kProcessCreated;
        }
    }
    return 1;
}

// ---- The frame ----

namespace ProcessManager {

s32 StepFrame() {
    // The phase is written before each walk so that code called from a step can tell which walk it
    // is in. Cleanup comes first, before new processes are initialised.
    vx_process_list_words.phase = kPhaseCleanup;
    ProcessList::ForEach(&vx_process_list_words.cleanup);
    vx_process_list_words.phase = kPhaseCreate;
    ProcessList::ForEach(&vx_process_list_words.create);
    vx_process_list_words.phase = kPhaseBehavior;
    ProcessList::ForEach(&vx_process_list_words.behaviour);
    vx_process_list_words.phase = kPhaseRender;
    ProcessList::ForEach(&vx_process_list_words.render);
    vx_process_list_words.phase = kPhaseTree;
    const s32 result = ProcessTree::ForEach(&vx_process_list_words.tree);
    vx_process_list_words.phase = kPhaseIdle;
    return result;
}

void SeatLists() {
    // Only the heads are reset; nodes still linked keep their old pointers, so this belongs where
    // no process is in use. The phase and the frame counter are left as they are.
    vx_process_list_words.tree = {nullptr, Fn32<ProcessStepRoutine>(&visit_process), 0};
    vx_process_list_words.cleanup = {nullptr, nullptr, Fn32<ProcessStepRoutine>(&step_cleanup), 0};
    vx_process_list_words.create = {nullptr, nullptr, Fn32<ProcessStepRoutine>(&step_pending), 0};
    vx_process_list_words.behaviour = {nullptr, nullptr, Fn32<ProcessStepRoutine>(&step_behavior), 0};
    vx_process_list_words.render = {nullptr, nullptr, Fn32<ProcessStepRoutine>(&step_render), 0};
    vx_process_list_words.current = nullptr;
}

// The frame foot's sleep: the game thread waits on the frame's thread queue,
// which the vertical-blank handler wakes once the frame's console frames have
// passed.
void WaitForNextFrame() { OS_SleepThread(&data_0209d500()); }

}  // namespace ProcessManager

// The cartridge's last static initialiser: the process lists and the scene
// tree seated and emptied, before the first scene is made.
void __sinit_02075154() { ProcessManager::SeatLists(); }

// The statistics overlay's actor count: the live processes of the behaviour
// list (owners neither dying nor marked for destruction), walking at most
// `limit` nodes so that a list broken into a ring still ends.
int process_list_live_count(int limit) {
    int live = 0, walked = 0;
    for (const ProcessListNode* node = ProcessManager::BehaviorList()->head.get(); node && walked < limit;
         node = node->next.get(), ++walked) {
        const fBase_c* owner = node->owner.get();
        // A process marked during the frame stays in the list until the tree pass moves it, hence
        // the test of the mark as well as the state.
        if (owner && owner->state != kProcessDying && !owner->shouldBeKilled) ++live;
    }
    return live;
}

// The process lists, their walkers and the frame clock by the names the host's
// frame loop calls them (host/frame/frame_loop_services.h).
ProcessList* process_list_cleanup() { return ProcessManager::CleanupList(); }
ProcessList* process_list_pending() { return ProcessManager::CreateList(); }
ProcessList* process_list_behaviour() { return ProcessManager::BehaviorList(); }
ProcessList* process_list_render() { return ProcessManager::RenderList(); }
ProcessTree* process_scene_tree() { return ProcessManager::SceneTree(); }
// The first node of the scene tree, as the scene canary walks it (hosting/actors/actor_services.h).
void* process_scene_tree_head() { return ProcessManager::SceneTree()->root.get(); }
// A null list gives 1, the same result as a finished walk.
int process_list_walk(ProcessList* list) { return list ? ProcessList::ForEach(list) : 1; }
int process_tree_walk(ProcessTree* tree) { return tree ? ProcessTree::ForEach(tree) : 1; }
void game_frame_clock_step() { GameFrameClockTick(); }
// The node the process-list walker is stepping, for the crash reports and the
// quarantine (null between walks).
void* process_walker_current_node() { return ProcessList::CurrentNode(); }

u32& game_frame_counter() { return vx_process_list_words.frame_counter; }
// The frame loop's cross-check reads the frame clock as the game's blink clock:
// the counter that stands still while the host holds the game (the debug menu).
s32 game_blink_clock() { return static_cast<s32>(game_frame_counter()); }

void GameFrameClockTick() {
    static const bool stopped = switch_present("VORNAX_NO_FRAME_CLOCK");
    // Wraps to 0 after 4294967295. Read through game_blink_clock, the value turns negative from
    // 2147483648 on.
    if (!stopped) ++vx_process_list_words.frame_counter;
}
