/*
 * Counts the processors the scheduler lets the caller run on, falling back to the hardware count,
 * then to 1.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

int process_processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned h = std::thread::hardware_concurrency();
    return h ? static_cast<int>(h) : 1;
}
