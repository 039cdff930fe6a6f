// The arena and the image for the ring, by the bytes written: a shadow holds
// both as of the latest snapshot or restore, and each snapshot compares the
// pages written since the last look with it, 64 bytes at a time, keeping in
// its slot's undo log the lines that changed as they were before, while the
// shadow takes the new bytes. A restore puts back what was written since the
// latest look (from the shadow), then the undo logs of the slots after the
// round, newest first. The kernel reports the written pages; once it refuses
// a query, every look compares the ranges whole, which finds the same lines.
//
// Pages the game stores to frame after frame are left writable (runs of two
// pages or more), so that the frame's stores to them take no fault: a look
// takes every page left writable as written and compares it, and asks the
// kernel only about the pages between. A page is kept so once it shows a
// store at three snapshots running (a fault while protected, or a changed
// line), until six snapshots pass without a change; then a look's query
// protects it again as it reports it. While restores are being made, every
// look protects the kept pages again and the step leaves them writable anew:
// a restore then finds by the kernel's report what was written since its
// snapshot, instead of comparing every kept page.
#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "platform/written_pages.h"

namespace {

constexpr std::size_t kLine = 64;

struct Range {
    u8* base = nullptr;
    std::size_t size = 0;
    std::size_t lead = 0;  // bytes of the first page before the base
    std::size_t pages = 0;  // the pages the range touches
    u8* shadow = nullptr;  // the range as of the latest snapshot or restore
    std::vector<WrittenRun> runs;  // the last look's
    // Per page: the snapshot that last saw a store to it (0: none), the
    // snapshots running that saw one (at most kStoresToKeep), and the last
    // snapshot after which it is still left writable.
    std::vector<u32> stored_at, keep_until;
    std::vector<u8> stores_running;
    std::vector<u32> kept;  // the pages left writable after the latest snapshot, lowest first
    std::vector<u8> writable;  // per page: 1 while left writable (or, until its sweep, left so before the look)
    std::vector<u32> opened;  // the pages left writable
    std::vector<u32> closing;  // the pages the latest look protects again
};

// One slot's undo log: per range the offsets of the lines that changed, in
// the order found, and each line's 64 bytes before the change.
struct Log {
    std::vector<u32> at[2];
    std::vector<u8> before[2];
};

struct World {
    bool built = false;
    bool tracked = false;  // the kernel reports written pages
    u32 takes = 1;  // snapshots taken, from 1 (a page's 0 is "never")
    u32 reverted_at = 0;  // the snapshot before the latest restore (0: none)
    std::size_t bytes = 0;
    Range range[2];  // the arena, the image
    Log log[kRollbackSlots];
};
World g;

// Runs of pages a restore writes into, this long or longer, are counted as
// written before the copy, so that it takes no fault a page (for a short run
// the call costs more than the faults).
constexpr std::size_t kMarkedRun = 4;
// The shortest run of kept pages left writable: counting one page as written
// costs the kernel more than the fault of a store to it.
constexpr std::size_t kWritableRun = 2;
// The snapshots running that must see a store to a page before it is kept
// (a replay takes a round's snapshot twice, so two are not enough to tell
// the pages a game writes every frame from those of one frame), and the
// snapshots a kept page stays writable without a change (a page the game
// stores its bytes back into shows none while writable).
constexpr u8 kStoresToKeep = 3;
constexpr u32 kKeepTakes = 6;
// For this many snapshots after a restore every look protects the kept pages
// again (and the step leaves them writable anew), so that a restore in the
// same step as its snapshot need not compare them: rewinds come in runs.
constexpr u32 kClosedAfterRestore = 2 * kRollbackSlots;

std::size_t page_bytes() { return written_pages_granularity(); }

bool line_differs(const u8* a, const u8* b, std::size_t length) {
    if (length < kLine) return std::memcmp(a, b, length) != 0;
    const auto* x = reinterpret_cast<const __m128i*>(a);
    const auto* y = reinterpret_cast<const __m128i*>(b);
    __m128i d = _mm_xor_si128(_mm_loadu_si128(x), _mm_loadu_si128(y));
    d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1)));
    d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(x + 2), _mm_loadu_si128(y + 2)));
    d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(x + 3), _mm_loadu_si128(y + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF;
}

void collect(void* context, WrittenRun run) { static_cast<Range*>(context)->runs.push_back(run); }

// The pages left writable that stay so through a look: those kept after the
// latest snapshot, lowest first, unless a restore was made lately. The look's
// query protects the others again; they are noted as no longer writable once
// the sweep has seen that they were (a page is reported for having been left
// writable, not for a store).
void settle_writable(Range& r) {
    const bool restoring = g.reverted_at != 0 && g.takes - g.reverted_at < kClosedAfterRestore;
    std::vector<u32> stay;
    stay.reserve(r.opened.size());
    for (u32 p : r.opened)
        (!restoring && r.keep_until[p] > g.takes ? stay : r.closing).push_back(p);
    std::sort(stay.begin(), stay.end());
    r.opened.swap(stay);
}

// After the sweep: the pages the look protected again are no longer writable.
void closed(Range& r) {
    for (u32 p : r.closing) r.writable[p] = 0;
    r.closing.clear();
}

// One range's runs of pages written since the last look: the pages left
// writable, taken as written and left so, and between them the kernel's
// report, which protects the pages it reports again.
bool look_range(Range& r) {
    settle_writable(r);
    std::size_t from = 0;
    for (std::size_t k = 0; k < r.opened.size();) {
        const std::size_t first = r.opened[k];
        std::size_t count = 1;
        while (k + count < r.opened.size() && r.opened[k + count] == first + count) ++count;
        if (first > from && !written_pages_take_span(r.base, {from, first - from}, collect, &r)) return false;
        r.runs.push_back({first, count});
        from = first + count;
        k += count;
    }
    return from >= r.pages || written_pages_take_span(r.base, {from, r.pages - from}, collect, &r);
}

// A new look: each range's runs of pages written since the last one. A
// refused query ends the tracking, and from then on every look is the whole
// of both ranges.
void look() {
    for (Range& r : g.range) r.runs.clear();
    if (g.tracked)
        for (Range& r : g.range)
            if (!look_range(r)) {
                g.tracked = false;
                std::fputs("[rollback] the kernel refused a query of the written pages: from now on every snapshot and restore compares the arena and the image whole\n",
                           stderr);
                break;
            }
    if (!g.tracked)
        for (Range& r : g.range) {
            r.runs.clear();
            r.runs.push_back({0, r.pages});
        }
}

// Counts pages [first, first + count) as written and notes them writable.
void open_run(Range& r, std::size_t first, std::size_t count) {
    if (count == 0 || !written_pages_mark(r.base, {first, count})) return;
    for (std::size_t p = first; p < first + count; ++p) {
        r.writable[p] = 1;
        r.opened.push_back(static_cast<u32>(p));
    }
}

// What a snapshot's sweep saw of page `p`: a store (a fault while it was
// protected, or a changed line) at kStoresToKeep snapshots running keeps it
// writable, and so does one within the snapshots it is kept for.
void note_page(Range& r, std::size_t p, bool changed, std::vector<u32>* newly_kept) {
    const u32 now = g.takes;
    if (!changed && r.writable[p]) return;
    u8& running = r.stores_running[p];
    running = r.stored_at[p] + 1 == now ? static_cast<u8>(running < kStoresToKeep ? running + 1 : running) : 1;
    if (running >= kStoresToKeep || r.keep_until[p] >= now) {
        if (r.keep_until[p] <= now) newly_kept->push_back(static_cast<u32>(p));
        r.keep_until[p] = now + kKeepTakes;
    }
    r.stored_at[p] = now;
}

// The kept pages after this snapshot: those still kept from before and
// those just taken up, lowest first.
void keep(Range& r, const std::vector<u32>& newly_kept) {
    std::vector<u32> next;
    next.reserve(r.kept.size() + newly_kept.size());
    std::size_t a = 0, b = 0;
    while (a < r.kept.size() || b < newly_kept.size()) {
        u32 p;
        if (b == newly_kept.size() || (a < r.kept.size() && r.kept[a] < newly_kept[b]))
            p = r.kept[a++];
        else
            p = newly_kept[b++];
        if (r.keep_until[p] > g.takes && (next.empty() || next.back() != p)) next.push_back(p);
    }
    r.kept.swap(next);
}

// Counts as written, in runs of `shortest` pages or more, the pages
// `page_of(0)` to `page_of(n - 1)` (ascending, repeats allowed) that are not
// writable yet.
template <typename PageOf>
void open_runs(Range& r, std::size_t n, PageOf page_of, std::size_t shortest) {
    std::size_t first = 0, count = 0;
    auto flush = [&] {
        if (count >= shortest) open_run(r, first, count);
        count = 0;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t p = page_of(k);
        if (p >= r.pages || (count && p >= first && p < first + count)) continue;
        if (r.writable[p]) {
            flush();
            continue;
        }
        if (count && p == first + count) {
            ++count;
            continue;
        }
        flush();
        first = p;
        count = 1;
    }
    flush();
}

// Leaves the kept pages writable, in runs of kWritableRun or more.
void open_kept(Range& r) {
    open_runs(r, r.kept.size(), [&](std::size_t k) { return std::size_t{r.kept[k]}; }, kWritableRun);
}

// The lines of a run of pages, as [from, to) offsets of the range, from and
// to on line bounds (to clipped at the range's end).
void run_lines(const Range& r, WrittenRun run, std::size_t* from, std::size_t* to) {
    const std::size_t page = page_bytes();
    const std::size_t start = run.first * page, end = (run.first + run.count) * page;
    *from = (start > r.lead ? start - r.lead : 0) / kLine * kLine;
    const std::size_t last = end > r.lead ? end - r.lead : 0;
    *to = last < r.size ? (last + kLine - 1) / kLine * kLine : r.size;
    if (*to > r.size) *to = r.size;
}

// Every line of the last look's pages that differs from the shadow: logged
// as it was (when `log`) and taken into the shadow, or (with `log` null) put
// back into the live range from the shadow. Returns the pages that held one.
// A snapshot's sweep also notes what it saw of each page for the keeping.
u32 sweep(Range& r, Log* log, int which) {
    u32 pages = 0;
    const std::size_t page = page_bytes();
    const bool keeping = log && g.tracked;
    std::vector<u32> newly_kept;
    for (std::size_t n = 0; n < r.runs.size(); ++n) {
        const WrittenRun& run = r.runs[n];
        std::size_t from = 0, to = 0;
        run_lines(r, run, &from, &to);
        // The next run's first lines on their way while this one is read (a
        // lone page gives the hardware's own fetching no time to start).
        if (n + 1 < r.runs.size()) {
            std::size_t next = 0, unused = 0;
            run_lines(r, r.runs[n + 1], &next, &unused);
            for (std::size_t k = 0; k < 8 * kLine && next + k < r.size; k += kLine) {
                __builtin_prefetch(r.base + next + k);
                __builtin_prefetch(r.shadow + next + k);
            }
        }
        std::size_t at = from;
        for (std::size_t p = run.first; p < run.first + run.count && p < r.pages; ++p) {
            // The run's last page takes the line that reaches past it.
            const bool last = p + 1 == run.first + run.count || p + 1 == r.pages;
            const std::size_t page_end = last || (p + 1) * page - r.lead > to ? to : (p + 1) * page - r.lead;
            bool changed = false;
            for (; at < page_end; at += kLine) {
                const std::size_t length = to - at < kLine ? to - at : kLine;
                u8* live = r.base + at;
                u8* shadow = r.shadow + at;
                if (!line_differs(live, shadow, length)) continue;
                changed = true;
                if (log) {
                    log->at[which].push_back(static_cast<u32>(at));
                    std::vector<u8>& b = log->before[which];
                    const std::size_t size = b.size();
                    b.resize(size + kLine);
                    std::memcpy(b.data() + size, shadow, length);
                    std::memcpy(shadow, live, length);
                } else {
                    std::memcpy(live, shadow, length);
                }
            }
            if (changed) ++pages;
            if (keeping) note_page(r, p, changed, &newly_kept);
        }
    }
    if (keeping) keep(r, newly_kept);
    return pages;
}

// Counts the pages a log's lines fall in as written before they are put
// back, where they make long runs (pages already writable need nothing).
void mark_before_put(Range& r, const std::vector<u32>& at) {
    const std::size_t page = page_bytes();
    open_runs(r, at.size(), [&](std::size_t k) { return (at[k] + r.lead) / page; }, kMarkedRun);
}

}  // namespace

bool rollback_world_track(u8* arena, std::size_t arena_size, u8* image, std::size_t image_size) {
    if (g.built) return g.tracked;
    const std::size_t page = page_bytes();
    u8* bases[2] = {arena, image};
    const std::size_t sizes[2] = {arena_size, image_size};
    bool tracked = true;
    for (int i = 0; i < 2; ++i) {
        Range& r = g.range[i];
        r.base = bases[i];
        r.size = sizes[i];
        r.lead = reinterpret_cast<std::uintptr_t>(r.base) % page;
        tracked = tracked && r.base && r.size && r.size <= 0xFFFFFFFFu && written_pages_track(r.base, r.size);
    }
    if (!tracked) return false;
    for (Range& r : g.range) {
        r.shadow = static_cast<u8*>(std::malloc(r.size));
        if (!r.shadow) return false;
        std::memcpy(r.shadow, r.base, r.size);
        g.bytes += r.size;
        r.pages = (r.lead + r.size + page - 1) / page;
        r.stored_at.assign(r.pages, 0);
        r.keep_until.assign(r.pages, 0);
        r.stores_running.assign(r.pages, 0);
        r.writable.assign(r.pages, 0);
        g.bytes += r.pages * (2 * sizeof(u32) + 2);
    }
    // The pages the shadows were read from count as written once more: no
    // harm, a look finds them equal.
    g.built = true;
    g.tracked = true;
    return true;
}

bool rollback_world_tracked() { return g.built; }
std::size_t rollback_world_bytes() { return g.bytes; }

u32 rollback_world_take(int slot, bool append) {
    if (!g.built || slot < 0 || slot >= kRollbackSlots) return 0;
    look();
    ++g.takes;
    Log& log = g.log[slot];
    if (!append)
        for (int i = 0; i < 2; ++i) {
            log.at[i].clear();
            log.before[i].clear();
        }
    const u32 pages = sweep(g.range[0], &log, 0) + sweep(g.range[1], &log, 1);
    for (Range& r : g.range) closed(r);
    return pages;
}

void rollback_world_open() {
    if (!g.built || !g.tracked) return;
    for (Range& r : g.range) open_kept(r);
}

u32 rollback_world_revert() {
    if (!g.built) return 0;
    g.reverted_at = g.takes;
    look();
    u32 pages = 0;
    for (Range& r : g.range) {
        closed(r);
        // The runs written back are counted as written at once, as a log's
        // are (those left writable need nothing).
        for (const WrittenRun& run : r.runs)
            if (run.count >= kMarkedRun && g.tracked && !r.writable[run.first]) written_pages_mark(r.base, run);
        pages += sweep(r, nullptr, 0);
    }
    // The undo logs go into pages the frames store to: those are left
    // writable first.
    rollback_world_open();
    return pages;
}

u32 rollback_world_undo(int slot) {
    if (!g.built || slot < 0 || slot >= kRollbackSlots) return 0;
    const Log& log = g.log[slot];
    const std::size_t page = page_bytes();
    u32 pages = 0;
    for (int i = 0; i < 2; ++i) {
        Range& r = g.range[i];
        const std::vector<u32>& at = log.at[i];
        if (g.tracked) mark_before_put(r, at);
        std::size_t last_page = ~std::size_t{0};
        // Last first: a line logged twice (a round taken again) ends as it
        // was before the first.
        for (std::size_t k = at.size(); k-- > 0;) {
            // The lines are far apart: ask for the ones ahead while this one
            // is written.
            if (k >= 8) {
                __builtin_prefetch(r.base + at[k - 8], 1);
                __builtin_prefetch(r.shadow + at[k - 8], 1);
            }
            const std::size_t offset = at[k];
            if (offset >= r.size) continue;
            const std::size_t length = r.size - offset < kLine ? r.size - offset : kLine;
            const u8* before = log.before[i].data() + k * kLine;
            std::memcpy(r.base + offset, before, length);
            std::memcpy(r.shadow + offset, before, length);
            const std::size_t p = (offset + r.lead) / page;
            if (p != last_page) {
                ++pages;
                last_page = p;
            }
        }
    }
    return pages;
}
