// diag/faults: fault hooks and, as they are built, crash and silent-exit
// reports. Calls only the platform layer.
//
// Fault hooks: a fatal signal is reported on standard error (the play log)
// before the process ends.
#pragma once

void fault_hooks_install();
