// Fault hooks: a fatal signal is reported on standard error (the play log)
// before the process ends.
#pragma once

void fault_hooks_install();
