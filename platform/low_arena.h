// Memory below 2 GiB for host objects that game data points at (32-bit pointer
// fields can hold their addresses). Thread-safe.
//
// It comes from the kernel's 32-bit window (MAP_32BIT, 0x40000000-0x80000000,
// about 1 GiB), which holds everything of that kind: fiber stacks, the game's
// low stack, decoded texels and host objects. When the window is used up the
// request stops the process with a "FATAL:" line that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

// Zeroed block of at least `size` bytes aligned to `align` (a power of two up to
// 4096). `what` names the request in the line that stops the process when the
// window has no room for it; it never returns null.
void* low_alloc(std::size_t size, std::size_t align = 16, const char* what = "a host object");
void low_free(void* block);
// True when `pointer` lies in memory handed out by the low arena.
bool low_owns(const void* pointer);

// How much of the 32-bit window is in use: everything mapped in it (by the low
// arena or anything else), what the low arena mapped, and what it handed out.
struct LowMemoryFigures {
    std::uint64_t window_bytes;     // the size of the window
    std::uint64_t window_mapped;    // bytes of the window that are mapped
    std::uint64_t arena_mapped;     // of them, the low arena's
    std::uint64_t handed_out;       // bytes in live blocks (whole size classes)
    std::uint64_t blocks;           // live blocks
    std::uint64_t largest_request;  // bytes of the largest request so far
};
LowMemoryFigures low_memory_figures();
// "[lowmem] ..." with the figures, one line ending in a line feed.
std::string low_memory_report_line();

template <class T, class... A> T* low_new(A&&... args) {
    void* block = low_alloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return new (block) T(std::forward<A>(args)...);
}

template <class T> void low_delete(T* object) {
    if (!object) return;
    object->~T();
    low_free(object);
}
