/*
 * Registers memory ranges with a userfaultfd in write-protect mode and asks /proc/self/pagemap
 * which of their pages have lost that protection. A range must first pass through tracking, which
 * protects it and makes one trial scan before entering the table; marks and queries then look it
 * up there by its base. Queries loop over one scan routine that hands page runs to the callback,
 * while marking just lifts protection. The functions share the two descriptors, opened once, and
 * the range table, with no locking.
 */
#include "platform/written_pages.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's interface as Linux 6.7 defines it; the system headers of these
// machines are older.
constexpr unsigned long long kFeatureWpUnpopulated = 1ull << 13;
constexpr unsigned long long kFeatureWpAsync = 1ull << 15;
struct PageRegion {
    unsigned long long start, end, categories;
};
struct PagemapScan {
    unsigned long long size, flags, start, end, walk_end, vec, vec_len, max_pages, category_inverted, category_mask,
        category_anyof_mask, return_mask;
};
constexpr unsigned long kPagemapScan = _IOWR('f', 16, PagemapScan);
constexpr unsigned long long kScanProtectMatching = 1, kScanCheckAsync = 2;
constexpr unsigned long long kPageWritten = 1ull << 1;

struct Tracked {
    std::uintptr_t base;   // the caller's base
    std::uintptr_t begin;  // whole pages
    std::uintptr_t end;
};

constexpr int kMaxTracked = 8;
Tracked g_tracked[kMaxTracked] = {};
int g_tracked_count = 0;
int g_faults = -1;   // the userfaultfd the ranges are registered with
int g_pagemap = -1;  // /proc/self/pagemap
int g_owner = 0;     // the process that registered the ranges (a forked child has none)
bool g_unavailable = false;

std::size_t page_bytes() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The two descriptors, opened on first use; false for good when the kernel has
// no asynchronous write protection.
bool kernel_ready() {
    if (g_faults >= 0) return true;
    if (g_unavailable) return false;
    // Assumes failure until the end of the function, so each early return below makes the refusal
    // permanent and later calls skip the system calls.
    g_unavailable = true;
    // User-mode faults only: what an unprivileged process may ask for.
    int faults = static_cast<int>(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
    if (faults < 0) return false;
    uffdio_api api = {};
    api.api = UFFD_API;
    // The second feature extends protection to anonymous pages that have never been touched.
    api.features = kFeatureWpAsync | kFeatureWpUnpopulated;
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (ioctl(faults, UFFDIO_API, &api) != 0 || (api.features & (kFeatureWpAsync | kFeatureWpUnpopulated)) !=
                                                    (kFeatureWpAsync | kFeatureWpUnpopulated) ||
        pagemap < 0) {
        close(faults);
        if (pagemap >= 0) close(pagemap);
        return false;
    }
    g_faults = faults;
    g_pagemap = pagemap;
    g_owner = static_cast<int>(getpid());
    g_unavailable = false;
    return true;
}

// Protects [begin, end), or with `on` false lifts the protection.
bool protect(std::uintptr_t begin, std::uintptr_t end, bool on = true) {
    uffdio_writeprotect wp = {};
    wp.range.start = begin;
    wp.range.len = end - begin;
    wp.mode = on ? UFFDIO_WRITEPROTECT_MODE_WP : 0;
    return ioctl(g_faults, UFFDIO_WRITEPROTECT, &wp) == 0;
}

// Matches only the exact base given at tracking, not an address inside a range. The process check
// matters because descriptors inherited over a fork still refer to the parent's memory: a child
// using them would disturb the parent's tracking.
const Tracked* find(const void* base) {
    if (g_tracked_count == 0 || static_cast<int>(getpid()) != g_owner) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    for (int i = 0; i < g_tracked_count; ++i)
        if (g_tracked[i].base == at) return &g_tracked[i];
    return nullptr;
}

// One pass over [start, end): reports written runs and protects them again.
// Returns the address where the kernel stopped, or 0 on a refusal.
std::uintptr_t scan(const Tracked& t, std::uintptr_t start, std::uintptr_t end, void (*each)(void*, WrittenRun),
                    void* context) {
    constexpr int kRegions = 256;
    PageRegion regions[kRegions];
    PagemapScan arg = {};
    arg.size = sizeof arg;
    // With the check flag the kernel refuses memory that lacks asynchronous protection instead of
    // silently skipping it.
    arg.flags = kScanProtectMatching | kScanCheckAsync;
    arg.start = start;
    arg.end = end;
    arg.vec = reinterpret_cast<std::uintptr_t>(regions);
    arg.vec_len = kRegions;
    arg.category_mask = kPageWritten;
    arg.return_mask = kPageWritten;
    long found;
    do found = ioctl(g_pagemap, kPagemapScan, &arg);
    while (found < 0 && errno == EINTR);
    // Progress past start is required, or the loop in take_between would never end. It also keeps
    // a successful return from being 0, the refusal value.
    if (found < 0 || arg.walk_end <= start || arg.walk_end > end) return 0;
    const std::size_t page = page_bytes();
    // Indices count from t.begin even when the scan starts further in. With 4096-byte pages and
    // t.begin 0x10000, a region 0x12000 to 0x15000 becomes first 2, count 3.
    for (long i = 0; i < found; ++i)
        if (each && regions[i].end > regions[i].start)
            each(context, {(regions[i].start - t.begin) / page, (regions[i].end - regions[i].start) / page});
    return arg.walk_end;
}

}  // namespace

std::size_t written_pages_granularity() { return page_bytes(); }

bool written_pages_track(void* base, std::size_t size) {
    const std::size_t page = page_bytes();
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    if (size == 0 || at + size < at || g_tracked_count == kMaxTracked || !kernel_ready() ||
        static_cast<int>(getpid()) != g_owner)
        return false;
    // Rounds outwards: with 4096-byte pages, 0x1000 bytes at 0x10800 become 0x10000 to 0x12000,
    // two pages.
    const Tracked t = {at, at / page * page, (at + size + page - 1) / page * page};
    // Ranges may not share a page, since a query of one would protect it again and hide the write
    // from the other.
    for (int i = 0; i < g_tracked_count; ++i)
        if (t.begin < g_tracked[i].end && g_tracked[i].begin < t.end) return false;
    uffdio_register reg = {};
    reg.range.start = t.begin;
    reg.range.len = t.end - t.begin;
    reg.mode = UFFDIO_REGISTER_MODE_WP;
    if (ioctl(g_faults, UFFDIO_REGISTER, &reg) != 0) return false;
    // Protected whole, then one query: a kernel that registers but cannot
    // scan is no use.
    if (!protect(t.begin, t.end) || scan(t, t.begin, t.end, nullptr, nullptr) == 0) {
        uffdio_range range = {t.begin, t.end - t.begin};
        ioctl(g_faults, UFFDIO_UNREGISTER, &range);
        return false;
    }
    g_tracked[g_tracked_count++] = t;
    return true;
}

// An unprotected page looks written to the next scan, which reports it and protects it again. An
// empty run changes nothing and succeeds if the range is tracked.
bool written_pages_mark(const void* base, WrittenRun run) {
    const Tracked* t = find(base);
    if (!t || run.count == 0) return t != nullptr;
    const std::size_t page = page_bytes();
    const std::uintptr_t begin = t->begin + run.first * page, end = begin + run.count * page;
    if (run.first > (t->end - t->begin) / page || end > t->end || end < begin) return false;
    return protect(begin, end, false);
}

namespace {

// A scan may stop early, for instance when its region array is full, so each pass resumes where
// the last one ended. An empty span succeeds without asking the kernel.
bool take_between(const Tracked& t, std::uintptr_t begin, std::uintptr_t end, void (*each)(void*, WrittenRun),
                  void* context) {
    for (std::uintptr_t start = begin; start < end;) {
        start = scan(t, start, end, each, context);
        if (start == 0) return false;
    }
    return true;
}

}  // namespace

bool written_pages_take(const void* base, void (*each)(void* context, WrittenRun run), void* context) {
    const Tracked* t = find(base);
    return t && take_between(*t, t->begin, t->end, each, context);
}

bool written_pages_take_span(const void* base, WrittenRun span, void (*each)(void* context, WrittenRun run),
                             void* context) {
    const Tracked* t = find(base);
    if (!t) return false;
    const std::size_t pages = (t->end - t->begin) / page_bytes();
    // Subtracting avoids a sum that could wrap. Of 10 pages, first 8 with count 3 is refused
    // because only 2 remain.
    if (span.first > pages || span.count > pages - span.first) return false;
    const std::uintptr_t begin = t->begin + span.first * page_bytes();
    return take_between(*t, begin, begin + span.count * page_bytes(), each, context);
}
