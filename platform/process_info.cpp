/*
 * Asks the kernel for the processor time, processors and resident memory of this process and turns
 * the answers into the units its callers use.
 */
#include "platform/process_info.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

bool process_cpu_times(std::uint64_t* user_100ns, std::uint64_t* kernel_100ns) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
    auto units = [](const timeval& t) {
        // 2 s and 500 us become 20,000,000 + 5,000 = 20,005,000 units.
        return static_cast<std::uint64_t>(t.tv_sec) * 10000000u + static_cast<std::uint64_t>(t.tv_usec) * 10u;
    };
    if (user_100ns) *user_100ns = units(usage.ru_utime);
    if (kernel_100ns) *kernel_100ns = units(usage.ru_stime);
    return true;
}

int processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

unsigned long working_set_kib() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    long page = sysconf(_SC_PAGESIZE);
    // statm counts pages, not bytes: 300 resident pages of 4096 bytes give 1200 KiB.
    return resident * static_cast<unsigned long>(page > 0 ? page : 4096) / 1024;
}
