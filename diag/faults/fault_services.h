// What the fault handler calls of the rest of the host. The body lives with its
// own service; the handler calls it first, for every fault signal.
#pragma once

// The guarded-call helper (hosting/guard): given the handler's signal, siginfo_t
// and ucontext_t, returns false when no guard takes the fault (the handler then
// reports it and ends the process); when a guard takes it, does not return (it
// jumps back to the guard's recovery point).
bool guard_fault_recover(int signal, void* siginfo, void* ucontext);
