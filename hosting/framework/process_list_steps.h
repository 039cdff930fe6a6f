// The process lists' five step pairs and the published running node.
//
// The pairs are StateMemberFn-shaped {host entry, 0} words in the .qvstate
// image, so a savestate carries them; a static initialiser writes their host
// entries before main, so they hold them from the start (a preset seat). Each
// step entry adds one to its own call counter and runs the framework's step
// for its list: lists 0 to 3 through the list canary, the fifth straight to
// the quarantine runner.
//
// The running node: walker_set_current(node) publishes the process-list node
// whose code runs and returns the previous one; walker_restore_current puts
// that one back. The Player's hit tests wrap their calls into another actor
// with them; the quarantine reads the published node.
//
// Start: the static initialiser. Stop: none. Hooks no register. State: the
// pairs, the counters and the published node lie in one image band.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

inline constexpr int process_list_steps = 5;

// The five pairs, in list order.
StateMemberFn* process_list_step_pairs();
// Step entry i's calls so far.
u32 process_list_step_calls(int index);
// Step entry i (receiver: the process the list's walk hands it).
StateEntry* process_list_step_thunk(int index);

void* walker_set_current(void* node);
void walker_restore_current(void* node);
// The published node (null when none).
void* walker_current();
