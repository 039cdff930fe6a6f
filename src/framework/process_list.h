// The process lists and the scene tree, their walkers, the phase word, the
// frame step over them in the game's phase order and the tree pass that moves
// processes between the lists.
//
// Start: ProcessManager::SeatLists (run once at static initialisation, and
// again by whoever finds the lists unseated) binds each list's step routine and
// empties all five. Stop: never. State: the four lists, the tree, the phase
// word and the current node are host statics below 4 GiB; the nodes live inside
// the process records. Game thread only; no step allocates.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fbase.h"

using ProcessStepRoutine = s32(void* owner);

struct ProcessList {
    P32<ProcessListNode> head;
    P32<ProcessListNode> tail;
    Fn32<ProcessStepRoutine> step;
    s32 ownerOffset;

    // Each returns false for a null node.
    static bool Append(ProcessList* list, ProcessListNode* node);
    static bool Prepend(ProcessList* list, ProcessListNode* node);
    // A null predecessor prepends.
    static bool InsertAfter(ProcessList* list, ProcessListNode* node, ProcessListNode* predecessor);
    static bool Remove(ProcessList* list, ProcessListNode* node);
    // Lower priorities first (unsigned 16-bit), behind every node of equal priority.
    static void InsertByPriority(ProcessList* list, ProcessListNode* node);
    // The step routine on each node's owner plus the offset, the next node read
    // before the call; a list without a step routine is not walked. Returns 1.
    static s32 ForEach(ProcessList* list);
    // Clears the current node when it names this node.
    static void ForgetCurrentNode(const ProcessListNode* node);
    static ProcessListNode* CurrentNode();

    // The phase step routines.
    static s32 StepPending(void* process);
    static s32 StepBehavior(void* process);
    static s32 StepRender(void* process);
    // Reads the profile id first; when the step returns 1 (the process was
    // freed), calls the profile-release hook with it.
    static s32 StepCleanup(void* process);
};
static_assert(sizeof(ProcessList) == 16);

struct ProcessTree {
    P32<ProcessTreeNode> root;
    Fn32<ProcessStepRoutine> step;
    s32 ownerOffset;

    // With a parent: appended as its last child. Without: becomes the root, or
    // false when the tree has one.
    static bool Insert(ProcessTree* tree, ProcessTreeNode* node, ProcessTreeNode* parent);
    // False for a null node or one that still has a child.
    static bool Remove(ProcessTree* tree, ProcessTreeNode* node);
    // Pre-order successor.
    static ProcessTreeNode* Next(const ProcessTreeNode* node);
    static fBase_c* GetParent(const fBase_c* process);
    // Walks from the root in pre-order, the next node computed before the call.
    static s32 ForEach(ProcessTree* tree);
    // The tree pass over one process.
    static s32 VisitProcess(void* process);
};
static_assert(sizeof(ProcessTree) == 12);

// The phase word: 0 idle, 1 scene tree, 2 create, 3 behaviour, 4 cleanup, 5 render.
inline constexpr u32 kPhaseIdle = 0, kPhaseTree = 1, kPhaseCreate = 2, kPhaseBehavior = 3, kPhaseCleanup = 4,
                     kPhaseRender = 5;
u32& process_phase();

// What the walkers count of the four lists and the tree, indexed by kind:
// 0 the scene tree, 1 the create (pending) list, 2 behaviour, 3 render, 4
// cleanup. A walk counts once per ForEach over the list; a dispatch once per
// step routine it calls. Other lists are not counted. The host's frame census
// reads and clears them.
inline constexpr int kWalkTree = 0, kWalkCreate = 1, kWalkBehavior = 2, kWalkRender = 3, kWalkCleanup = 4,
                     kWalkKinds = 5;
struct ProcessWalkCounts {
    u32 walks[kWalkKinds];
    u32 dispatches[kWalkKinds];
};
ProcessWalkCounts& process_walk_counts();
// The step routine word SeatLists binds for a kind (the census checks the
// seated heads against it).
u32 process_seated_step(int kind);

// The host's names of the lists and the tree.
ProcessList* process_list_cleanup();
ProcessList* process_list_pending();
ProcessList* process_list_behaviour();
ProcessList* process_list_render();
ProcessTree* process_scene_tree();

namespace ProcessManager {
// The four lists and the tree.
ProcessList* CleanupList();
ProcessList* CreateList();
ProcessList* BehaviorList();
ProcessList* RenderList();
ProcessTree* SceneTree();
// Cleanup (4), create (2), behaviour (3), render (5), then the tree pass (1);
// the phase word 0 afterwards. Returns the tree walk's result (1).
s32 StepFrame();
// Binds the step routines and owner offsets of the four lists and the tree and
// empties all five.
void SeatLists();
// Sleeps the game thread on the frame's thread queue until the vertical blank
// that ends the frame wakes it.
void WaitForNextFrame();
}  // namespace ProcessManager

// The live processes of the behaviour list (neither dying nor marked for
// destruction), walking at most `limit` nodes: the statistics' actor count.
int process_list_live_count(int limit);

// The walkers as the host frame loop calls them.
int process_list_walk(ProcessList* list);
int process_tree_walk(ProcessTree* tree);
void game_frame_clock_step();

// The game's 32-bit frame counter and its step: one a frame unless
// VORNAX_NO_FRAME_CLOCK is set (read once, any value counts).
u32& game_frame_counter();
void GameFrameClockTick();
