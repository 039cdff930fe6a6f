// The process lists, their walkers and the frame clock by the names the host's
// frame loop calls them (host/frame/frame_loop_services.h).
#include "src/framework/process_list.h"
#include "hosting/actors/actor_services.h"

ProcessList* process_list_cleanup() { return ProcessManager::CleanupList(); }
ProcessList* process_list_pending() { return ProcessManager::CreateList(); }
ProcessList* process_list_behaviour() { return ProcessManager::BehaviorList(); }
ProcessList* process_list_render() { return ProcessManager::RenderList(); }
ProcessTree* process_scene_tree() { return ProcessManager::SceneTree(); }
// The first node of the scene tree, as the scene canary walks it (hosting/actors/actor_services.h).
void* process_scene_tree_head() { return ProcessManager::SceneTree()->root.get(); }
int process_list_walk(ProcessList* list) { return list ? ProcessList::ForEach(list) : 1; }
int process_tree_walk(ProcessTree* tree) { return tree ? ProcessTree::ForEach(tree) : 1; }
void game_frame_clock_step() { GameFrameClockTick(); }
