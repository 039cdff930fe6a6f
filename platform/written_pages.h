// The kernel's tracking of written pages: the kernel write-protects every page
// of a tracked range and, on the first store to a page after that, lifts the
// protection itself and notes the page as written (userfaultfd's asynchronous
// write protection); a query reads the written pages from /proc/self/pagemap
// and protects them again in the same call. Nothing is trapped in user space
// and no store is missed, whoever makes it (game code, a copy routine, the
// kernel on a read into the range, another thread); a store that leaves the
// bytes as they were still counts.
//
// Kernels before Linux 6.7, or with userfaultfd switched off, have no such
// tracking: written_pages_track says so, and the caller copies whole.
//
// Ranges are tracked and queried by one thread. Ranges stay tracked for the life
// of the process.
#pragma once

#include <cstddef>

// The tracking granularity in bytes (the page size).
std::size_t written_pages_granularity();

// Starts tracking [base, base + size): every page of it, the partial ones at
// both ends included, counts as unwritten from now. False when the kernel
// cannot track it (nothing is then tracked).
bool written_pages_track(void* base, std::size_t size);

// One run of written pages, as page indices from the page that holds the
// tracked range's first byte.
struct WrittenRun {
    std::size_t first;
    std::size_t count;
};

// Counts pages [first, first + count) of the tracked range at `base` as
// written without a store, so that the caller's own stores into them cost no
// fault (the next query reports them). False when `base` is not a tracked
// range's or the kernel refused.
bool written_pages_mark(const void* base, WrittenRun run);

// Calls `each` for every run of pages of the tracked range at `base` written
// since the last query (lowest first) and starts them over. False when `base`
// is not a tracked range's or the kernel refused the query: the caller must
// then take every page as written (those reported before the refusal were
// reported already).
bool written_pages_take(const void* base, void (*each)(void* context, WrittenRun run), void* context);

// As written_pages_take for pages [span.first, span.first + span.count) of
// the range only (the rest keep their state). False also when the span
// reaches past the range.
bool written_pages_take_span(const void* base, WrittenRun span, void (*each)(void* context, WrittenRun run),
                             void* context);
