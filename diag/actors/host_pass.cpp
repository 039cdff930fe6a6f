// The host frame pass around the game's frame step.
#include "diag/actors/actor_audits.h"
#include "diag/actors/frame_counts.h"
#include "diag/actors/frame_passes.h"
#include "diag/actors/pound_probe.h"
#include "src/framework/process_list.h"

// The probes, audit and list traces run before the step, so they show the state the step starts
// from; the in-pass flag covers StepFrame alone, and the frame is counted afterwards.
void k1_host_pass(int level) {
    k1_census_first_use();
    pound_probe();
    pound_watch();
    vt_audit();
    list_trace("cleanup", ProcessManager::CleanupList());
    list_trace("pending", ProcessManager::CreateList());
    list_trace("behaviour", ProcessManager::BehaviorList());
    k1_in_pass_set(level);
    ProcessManager::StepFrame();
    k1_in_pass_set(0);
    k1_count_rom_frame(level);
}
