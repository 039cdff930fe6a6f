// The processors this process may run on.
#pragma once

// The number of processors in the process's affinity mask (at least 1).
int process_processor_count();
