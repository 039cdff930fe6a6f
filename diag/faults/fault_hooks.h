// diag/faults: fault hooks and, as they are built, crash and silent-exit
// reports. Calls only the platform layer.
//
// Fault hooks: a fatal signal is reported on standard error (the play log)
// before the process ends. The handler runs on an alternate signal stack of the
// main thread (the game's thread, which carries every fiber), so that a stack
// overflow is reported too.
#pragma once

void fault_hooks_install();
