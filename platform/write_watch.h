// Write tracking: which pages of a tracked range were written since the range's
// tracking was last reset (what savestates and the rollback ring copy).
//
// Each tracked range keeps a reference copy of its bytes, and a page counts as
// written when its bytes differ from that copy. Every change is seen, whoever
// made it (game code, a copy routine, the kernel, another thread); a store that
// leaves a page's bytes as they were is not reported, which is all a consumer
// that copies written pages needs. Nothing is trapped: no signal handler and no
// cost until a query runs. A query reads the range and its reference copy once;
// where the kernel tracks written pages (platform/written_pages.h), only the
// pages it reports as stored to since are read.
//
// Tracking is set up before other threads exist (the console ranges are tracked
// from the process-start reservation); queries and resets are made by one thread.
#pragma once

#include <cstddef>

// The tracking granularity in bytes (the page size).
std::size_t write_watch_granularity();

// Starts tracking [base, base + size); `base` must be page-aligned and the range
// mapped for the life of the process. The current bytes are the reference (a
// fresh zeroed mapping counts as unwritten). False when the base is not aligned,
// the range overlaps a tracked one, the table of ranges is full or the reference
// copy could not be made.
bool write_watch_track(void* base, std::size_t size);

// As write_watch_track for a range the caller has just mapped, every byte of
// it zero: none of its pages is read, so a large fresh range costs nothing
// until it is written.
bool write_watch_track_zeroed(void* base, std::size_t size);

// Whether [base, base + size) lies inside one tracked range.
bool write_watch_covers(const void* base, std::size_t size);

// Stores in `pages` the addresses of the pages of [base, base + size) written
// since their last reset, lowest first, at most `capacity` of them, and their
// number in *count. With `reset` the reported pages start over (their current
// bytes become the reference); pages left out because the array was full stay
// written for the next query. False when the span is empty or not inside one
// tracked range (then *count is 0).
bool write_watch_get(const void* base, std::size_t size, void** pages, std::size_t capacity,
                     std::size_t* count, bool reset);

// Starts over for every page of [base, base + size): nothing in it counts as
// written. False when the span is empty or not inside one tracked range.
bool write_watch_reset(const void* base, std::size_t size);
