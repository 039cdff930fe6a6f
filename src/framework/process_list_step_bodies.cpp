// The bodies of the process lists' preset step pairs: lists 0 to 3 (cleanup,
// create, behaviour, render, in the frame's order) step their process through
// the list canary, which numbers it within its list's walk; the fifth, the
// scene tree's pass, goes straight to the quarantine's guarded call.
#include "hosting/actors/quarantine.h"
#include "hosting/framework/framework_services.h"
#include "hosting/image_band.h"
#include "src/framework/process_list.h"

namespace {

// Each list's node number within its walk: the world's, so it lives in the image.
struct StepNodeCounters {
    int lists[4];
};
VX_IMAGE_BAND_OBJECT(StepNodeCounters, vx_process_list_step_nodes, 16);

void cleanup(void* process) { ProcessList::StepCleanup(process); }
void create(void* process) { ProcessList::StepPending(process); }
void behaviour(void* process) { ProcessList::StepBehavior(process); }
void render(void* process) { ProcessList::StepRender(process); }
void tree_pass(void* process) { ProcessTree::VisitProcess(process); }

}  // namespace

void process_list_canary_step(int list, void* process) {
    static ProcessStep* const steps[4] = {&cleanup, &create, &behaviour, &render};
    ProcessList* lists[4] = {ProcessManager::CleanupList(), ProcessManager::CreateList(),
                             ProcessManager::BehaviorList(), ProcessManager::RenderList()};
    if (list < 0 || list > 3) return;
    process_list_canary(steps[list], process, lists[list], &vx_process_list_step_nodes.lists[list]);
}

void quarantine_runner_step(void* process) { process_call_guarded(&tree_pass, process); }
