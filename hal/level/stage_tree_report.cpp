// The scene-tree report around the Stage, alone in its unit so that a test of
// the start-up steps can stand in for it.
#include <cstdio>

#include "hal/level/level_diagnostics.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/stage_current.h"
#include "src/framework/fbase.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"

// Prints the tree's head, the Stage's node and flags and the current scene's node, then the parent
// held in the given actor's own tree node. Missing pieces print as null or zero, so a call before
// the tree, the Stage or a scene exists still gives a line.
void stage_tree_report(void* actor, const char* label) {
    ProcessTree* tree = ProcessManager::SceneTree();
    auto* stage = static_cast<fBase_c*>(stage_current());
    auto* scene = static_cast<fBase_c*>(game_current_scene());
    std::fprintf(stderr, "[stage] tree: head %p, Stage node %p, Stage flags %02x, spawn parent node %p\n",
                 tree ? static_cast<void*>(tree->root.get()) : nullptr,
                 stage ? static_cast<void*>(&stage->treeNode) : nullptr, stage ? stage->flags : 0,
                 scene ? static_cast<void*>(&scene->treeNode) : nullptr);
    // A null actor still gets the line above, which describes the tree alone.
    if (!actor) return;
    auto* process = static_cast<fBase_c*>(actor);
    ProcessTreeNode* parent = process->treeNode.parent.get();
    fBase_c* parent_actor = parent ? parent->owner.get() : nullptr;
    // The test for a parent comes first because a parentless actor would otherwise equal a Stage
    // that is null too.
    std::fprintf(stderr, "[stage] tree: %s %p node.parent %p -> parent actor %p%s, flags %02x\n", label ? label : "",
                 actor, static_cast<void*>(parent), static_cast<void*>(parent_actor),
                 parent_actor && parent_actor == stage ? " (THE STAGE)" : "", process->flags);
}
