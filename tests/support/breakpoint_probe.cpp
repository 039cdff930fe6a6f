/*
 * Writes a word under a counting hardware breakpoint and reads the counter back; a child that
 * cannot open or read the counter leaves zero, which gives the answer false.
 */
#include "tests/support/breakpoint_probe.h"

#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "tests/support/thread_child.h"

bool write_breakpoints_fire_here() {
    static volatile std::uint32_t word = 0;
    struct Record {
        std::uint64_t count;
    } record{0};
    run_in_child({}, record, [](Record& out) {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_BREAKPOINT;
        attr.size = sizeof attr;
        attr.bp_type = HW_BREAKPOINT_W;
        attr.bp_addr = reinterpret_cast<std::uintptr_t>(&word);
        attr.bp_len = HW_BREAKPOINT_LEN_4;
        attr.sample_period = 1;
        attr.exclude_kernel = 1;
        // The pid 0 and CPU -1 count the calling thread on whichever CPU it runs, so the write
        // below has to stay on this thread.
        const int fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (fd < 0) return;
        word = word + 1;
        if (read(fd, &out.count, sizeof out.count) != static_cast<ssize_t>(sizeof out.count)) out.count = 0;
        close(fd);
    });
    return record.count > 0;
}
