// Memory below 2 GiB for host objects that game data points at (32-bit pointer
// fields can hold their addresses). Thread-safe.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Zeroed block of at least `size` bytes aligned to `align` (a power of two up to
// 4096). Never returns null: running out of low memory stops the process.
void* low_alloc(std::size_t size, std::size_t align = 16);
void low_free(void* block);
// True when `pointer` lies in memory handed out by the low arena.
bool low_owns(const void* pointer);

template <class T, class... A> T* low_new(A&&... args) {
    void* block = low_alloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return new (block) T(std::forward<A>(args)...);
}

template <class T> void low_delete(T* object) {
    if (!object) return;
    object->~T();
    low_free(object);
}
