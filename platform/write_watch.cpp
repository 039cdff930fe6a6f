#include "platform/write_watch.h"

#include "platform/written_pages.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Tracked {
    std::uintptr_t base;
    std::size_t size;  // whole pages
    unsigned char* reference;
    // Where the kernel tracks written pages, only the pages it reports are
    // compared: per page 1 while reported and not yet found equal or restarted.
    unsigned char* candidate;  // null: every page is compared
};

// Constant-initialised: ranges are tracked from process-start constructors, before
// any dynamic initialisation of this unit could run.
constexpr int kMaxTracked = 8;
Tracked g_tracked[kMaxTracked] = {};
int g_tracked_count = 0;

std::size_t page_bytes() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The tracked range that holds all of [base, base + size), or null.
Tracked* find(const void* base, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    if (size == 0 || begin + size < begin) return nullptr;
    for (int i = 0; i < g_tracked_count; ++i) {
        Tracked& t = g_tracked[i];
        if (begin >= t.base && begin + size <= t.base + t.size) return &t;
    }
    return nullptr;
}

// The page index range [first, last) of the tracked range that the span touches.
void page_span(const Tracked& t, const void* base, std::size_t size, std::size_t* first, std::size_t* last) {
    const std::size_t page = page_bytes();
    const std::size_t offset = reinterpret_cast<std::uintptr_t>(base) - t.base;
    *first = offset / page;
    *last = (offset + size + page - 1) / page;
}

bool page_written(const Tracked& t, std::size_t index) {
    const std::size_t page = page_bytes();
    return std::memcmp(reinterpret_cast<const void*>(t.base + index * page), t.reference + index * page, page) != 0;
}

void page_restart(const Tracked& t, std::size_t index) {
    const std::size_t page = page_bytes();
    std::memcpy(t.reference + index * page, reinterpret_cast<const void*>(t.base + index * page), page);
}

}  // namespace

std::size_t write_watch_granularity() { return page_bytes(); }

namespace {

// Adds the range; with `scan` the pages that already differ from zero become
// the reference's, without it the caller vouches that every byte is zero.
bool track(void* base, std::size_t size, bool scan) {
    const std::size_t page = page_bytes();
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    if (size == 0 || begin % page != 0 || g_tracked_count == kMaxTracked) return false;
    const std::size_t whole = (size + page - 1) / page * page;
    for (int i = 0; i < g_tracked_count; ++i)
        if (begin < g_tracked[i].base + g_tracked[i].size && g_tracked[i].base < begin + whole) return false;
    // The reference starts zeroed and only pages that differ from zero are copied,
    // so a fresh range costs no memory until it is written.
    void* reference = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reference == MAP_FAILED) return false;
    Tracked t{begin, whole, static_cast<unsigned char*>(reference), nullptr};
    if (scan)
        for (std::size_t i = 0; i < whole / page; ++i)
            if (page_written(t, i)) page_restart(t, i);
    void* candidate = mmap(nullptr, whole / page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (candidate != MAP_FAILED) {
        if (written_pages_track(base, whole))
            t.candidate = static_cast<unsigned char*>(candidate);
        else
            munmap(candidate, whole / page);
    }
    g_tracked[g_tracked_count++] = t;
    return true;
}

void mark_candidates(void* context, WrittenRun run) {
    auto* t = static_cast<Tracked*>(context);
    const std::size_t pages = t->size / page_bytes();
    for (std::size_t p = run.first; p < run.first + run.count && p < pages; ++p) t->candidate[p] = 1;
}

// Takes the kernel's written pages into the candidates; a refused query
// (a forked child, say, where the kernel no longer tracks the range) leaves
// every page to be compared from then on.
void gather(Tracked& t) {
    if (t.candidate && !written_pages_take(reinterpret_cast<void*>(t.base), mark_candidates, &t)) t.candidate = nullptr;
}

// Whether page `index` must be compared.
bool may_differ(const Tracked& t, std::size_t index) { return !t.candidate || t.candidate[index]; }

}  // namespace

bool write_watch_track(void* base, std::size_t size) { return track(base, size, true); }

bool write_watch_track_zeroed(void* base, std::size_t size) { return track(base, size, false); }

bool write_watch_covers(const void* base, std::size_t size) { return find(base, size) != nullptr; }

bool write_watch_get(const void* base, std::size_t size, void** pages, std::size_t capacity, std::size_t* count,
                     bool reset) {
    *count = 0;
    Tracked* t = find(base, size);
    if (!t) return false;
    gather(*t);
    std::size_t first = 0, last = 0;
    page_span(*t, base, size, &first, &last);
    const std::size_t page = page_bytes();
    for (std::size_t i = first; i < last && *count < capacity; ++i) {
        if (!may_differ(*t, i)) continue;
        if (!page_written(*t, i)) {
            if (t->candidate) t->candidate[i] = 0;
            continue;
        }
        pages[(*count)++] = reinterpret_cast<void*>(t->base + i * page);
        if (reset) {
            page_restart(*t, i);
            if (t->candidate) t->candidate[i] = 0;
        }
    }
    return true;
}

bool write_watch_reset(const void* base, std::size_t size) {
    Tracked* t = find(base, size);
    if (!t) return false;
    // Every page of the span is compared (no query of the kernel, which a
    // reset of one page would not repay): a page the kernel reports later
    // then matches its reference.
    std::size_t first = 0, last = 0;
    page_span(*t, base, size, &first, &last);
    for (std::size_t i = first; i < last; ++i) {
        if (page_written(*t, i)) page_restart(*t, i);
        if (t->candidate) t->candidate[i] = 0;
    }
    return true;
}
