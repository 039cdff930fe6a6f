// Process groups the tests start (a private X server, the program as a child).
// Each is ended by the object or call that started it; any still running when
// the test program ends — by returning from main, by exit() from any thread
// (Xlib's own error handler does that), or by a signal it can catch — is killed
// there as a whole group, and every child is also killed by the kernel when the
// thread that started it dies.
#pragma once

#include <sys/types.h>

#include <vector>

// In the child right after fork(): a process group of its own, and death with
// the parent. Returns false when the parent is already gone (the child should
// _exit then).
bool started_child_setup(pid_t parent);
// Records a started group (its leader's pid) in the parent; the first call
// sets up the handlers for the ends of the test program.
void started_group_add(pid_t group);
// The groups recorded now, oldest first.
std::vector<pid_t> started_groups();
// Ends a recorded group and forgets it: SIGTERM first when `gentle` (the X
// server removes its lock files then), SIGKILL when the leader has not gone
// after a grace, then SIGKILL to whatever is left of the group. Returns the
// leader's wait status, or -1 when someone else reaped it.
int started_group_end(pid_t group, bool gentle);
// After the leader has ended on its own (it is not reaped yet): kills what is
// left of its group, reaps the leader and forgets the group. Returns the wait status.
int started_group_reap(pid_t group);
// The same, leaving the rest of the group running (a successor the program
// started, which the test ends itself): reaps the leader and forgets the group.
int started_leader_reap(pid_t group);
