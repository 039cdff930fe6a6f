/*
 * Turns a bare call with a node into a counted step of one known list. A list's walk that calls
 * through a pair lands in `step<I>`, which counts the call and hands the node to the canary or the
 * quarantine runner. The walker functions share the same band but are independent of the pairs:
 * they only swap the published node.
 */
#include "hosting/framework/process_list_steps.h"

#include "hosting/framework/framework_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"

namespace {

struct StepBand {
    StateMemberFn pairs[process_list_steps];
    u32 calls[process_list_steps];
    u32 current;  // the published node
};
VX_IMAGE_BAND_OBJECT(StepBand, vx_process_list_steps, 80);

// The list index is part of the function itself, so five distinct entries exist and the caller
// passes nothing but the node.
template <int I> s32 step(void* node) {
    ++vx_process_list_steps.calls[I];
    if constexpr (I < 4) {
        process_list_canary_step(I, node);
    } else {
        quarantine_runner_step(node);
    }
    return 0;
}

constexpr StateEntry* g_steps[process_list_steps] = {&step<0>, &step<1>, &step<2>, &step<3>, &step<4>};

// The preset: the pairs hold their host entries before main.
[[maybe_unused]] const bool g_preset = [] {
    for (int i = 0; i < process_list_steps; ++i) {
        vx_process_list_steps.pairs[i] = {p32_narrow(reinterpret_cast<const void*>(g_steps[i])), 0};
    }
    return true;
}();

}  // namespace

StateMemberFn* process_list_step_pairs() { return vx_process_list_steps.pairs; }
u32 process_list_step_calls(int index) {
    return index >= 0 && index < process_list_steps ? vx_process_list_steps.calls[index] : 0;
}
StateEntry* process_list_step_thunk(int index) {
    return index >= 0 && index < process_list_steps ? g_steps[index] : nullptr;
}

// Calls nest if each caller keeps the result: with A published, setting B returns A, and restoring
// A ends B's turn.
void* walker_set_current(void* node) {
    void* previous = p32_widen<void>(vx_process_list_steps.current);
    vx_process_list_steps.current = p32_narrow(node);
    return previous;
}
void walker_restore_current(void* node) { vx_process_list_steps.current = p32_narrow(node); }
void* walker_current() { return p32_widen<void>(vx_process_list_steps.current); }
