// The slots' copies of the arena and the image, kept up by written pages: the
// kernel reports the pages written since the last look, each page remembers
// the latest look that found it written, and a copy made at look N needs only
// the pages found written after N. Without the kernel's tracking, or once it
// refuses a query, every copy is whole.
#include <cstring>
#include <vector>

#include "hal/rollback/rollback_internal.h"
#include "platform/written_pages.h"

namespace {

struct Range {
    u8* base = nullptr;
    std::size_t size = 0;
    std::size_t lead = 0;          // bytes of the first page before the base
    std::vector<u64> written_at;   // per page: the latest look that found it written
};

struct World {
    bool tracked = false;
    u64 look = 0;
    Range range[2];  // the arena, the image
};
World g;

// Runs of restored pages this long or longer are counted as written before
// they are copied back.
constexpr std::size_t kMarkedRun = 4;

std::size_t page_bytes() { return written_pages_granularity(); }

// The bytes of page `p` of a range, as [from, to) offsets of the range.
void page_bytes_of(const Range& r, std::size_t p, std::size_t* from, std::size_t* to) {
    const std::size_t page = page_bytes();
    const std::size_t start = p * page, end = start + page;
    *from = start > r.lead ? start - r.lead : 0;
    *to = end - r.lead < r.size ? end - r.lead : r.size;
}

void mark_run(void* context, WrittenRun run) {
    auto* r = static_cast<Range*>(context);
    for (std::size_t p = run.first; p < run.first + run.count && p < r->written_at.size(); ++p)
        r->written_at[p] = g.look;
}

// A new look: every page written since the last one is marked with it. A
// refused query marks every page and ends the tracking.
void look() {
    ++g.look;
    if (!g.tracked) return;
    for (Range& r : g.range)
        if (!written_pages_take(r.base, mark_run, &r)) {
            g.tracked = false;
            break;
        }
    if (!g.tracked)
        for (Range& r : g.range)
            for (u64& at : r.written_at) at = g.look;
}

// Copies every page found written after look `since`: out of the live range
// into `out`, or (with `out` null) back into it from `in`. Returns the number
// of pages.
u32 copy_pages(Range& r, u64 since, u8* out, const u8* in) {
    const bool into_live = out == nullptr;
    u32 pages = 0;
    const std::size_t count = r.written_at.size();
    for (std::size_t p = 0; p < count;) {
        if (r.written_at[p] <= since) {
            ++p;
            continue;
        }
        std::size_t end = p;
        while (end < count && r.written_at[end] > since) {
            // What is put back differs from every other copy: the next copy
            // of each takes it.
            if (into_live) r.written_at[end] = g.look;
            ++end;
        }
        std::size_t from = 0, to = 0, unused = 0;
        page_bytes_of(r, p, &from, &unused);
        page_bytes_of(r, end - 1, &unused, &to);
        if (into_live) {
            // Counted as written at once, the run's copy takes no fault a
            // page (for a short run the call costs more than the faults).
            if (end - p >= kMarkedRun) written_pages_mark(r.base, {p, end - p});
            std::memcpy(r.base + from, in + from, to - from);
        } else
            std::memcpy(out + from, r.base + from, to - from);
        pages += static_cast<u32>(end - p);
        p = end;
    }
    return pages;
}

u32 page_count() { return static_cast<u32>(g.range[0].written_at.size() + g.range[1].written_at.size()); }

}  // namespace

bool rollback_world_track(u8* arena, std::size_t arena_size, u8* image, std::size_t image_size) {
    if (g.tracked) return true;
    const std::size_t page = page_bytes();
    u8* bases[2] = {arena, image};
    const std::size_t sizes[2] = {arena_size, image_size};
    bool tracked = true;
    for (int i = 0; i < 2; ++i) {
        Range& r = g.range[i];
        r.base = bases[i];
        r.size = sizes[i];
        r.lead = reinterpret_cast<std::uintptr_t>(r.base) % page;
        r.written_at.assign((r.lead + r.size + page - 1) / page, 0);
        tracked = tracked && r.base && r.size && written_pages_track(r.base, r.size);
    }
    g.tracked = tracked;
    return tracked;
}

bool rollback_world_tracked() { return g.tracked; }

u32 rollback_world_take(u8* arena, u8* image, u64* filled) {
    look();
    const u64 since = *filled;
    *filled = g.look;
    if (g.tracked && since != 0)
        return copy_pages(g.range[0], since, arena, nullptr) + copy_pages(g.range[1], since, image, nullptr);
    std::memcpy(arena, g.range[0].base, g.range[0].size);
    std::memcpy(image, g.range[1].base, g.range[1].size);
    return page_count();
}

u32 rollback_world_put(const u8* arena, const u8* image, u64 filled) {
    look();
    if (g.tracked && filled != 0)
        return copy_pages(g.range[0], filled, nullptr, arena) + copy_pages(g.range[1], filled, nullptr, image);
    std::memcpy(g.range[0].base, arena, g.range[0].size);
    std::memcpy(g.range[1].base, image, g.range[1].size);
    for (Range& r : g.range)
        for (u64& at : r.written_at) at = g.look;
    return page_count();
}
