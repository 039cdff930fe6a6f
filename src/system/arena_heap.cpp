/*
 * Carves console arenas into heaps and hands out 32-byte-aligned blocks from them. InitAlloc must
 * come first, since the other calls find their heap through the arena's table; CreateHeap then
 * claims a descriptor and covers its range with one free cell. Alloc moves cells from the free
 * list to the allocated list, and Free moves them back and joins neighbours. The list links sit in
 * the cells' own headers, so writing below a block's start corrupts the heap.
 */
#include "src/system/arena_heap.h"

#include <cstdint>

#include "hal/threads/boot2_thread.h"

namespace {

P32<ArenaHeapTable> g_tables[kArenaCount];

template <class T = u8> T* at(std::uintptr_t a) { return reinterpret_cast<T*>(a); }
std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The emulated interrupt lock around the list changes.
struct InterruptLock {
    // Taken on construction and given back by the destructor, so the early returns also restore
    // the caller's interrupt state.
    u32 saved = irq_flag_disable();
    ~InterruptLock() { irq_flag_restore(saved); }
};

// A negative heap index selects the table's current heap; if that is still -1, or the descriptor
// is unclaimed, the result is null.
ArenaHeapDescriptor* descriptor(int arena, s32 heap) {
    if (arena < 0 || arena >= kArenaCount) return nullptr;
    ArenaHeapTable* t = g_tables[arena];
    if (!t) return nullptr;
    if (heap < 0) heap = t->current;
    if (heap < 0 || heap >= t->count) return nullptr;
    ArenaHeapDescriptor* d = &t->heaps.get()[heap];
    return d->size < 0 ? nullptr : d;
}

// A cell without a predecessor is taken to be the head, so the list passed must be the one that
// holds it.
void unlink(P32<ArenaCell>& list, ArenaCell* cell) {
    if (cell->prev)
        cell->prev->next = cell->next.get();
    else
        list = cell->next.get();
    if (cell->next) cell->next->prev = cell->prev.get();
    cell->prev = nullptr;
    cell->next = nullptr;
}

}  // namespace

namespace ArenaHeap {

ArenaHeapTable* table(int arena) { return arena >= 0 && arena < kArenaCount ? g_tables[arena].get() : nullptr; }

u32 InitAlloc(int arena, u32 low, u32 high, int heaps) {
    if (arena < 0 || arena >= kArenaCount || heaps <= 0) return low;
    const u32 need = sizeof(ArenaHeapTable) + sizeof(ArenaHeapDescriptor) * u32(heaps);
    if (high <= low || high - low < need) return low;
    auto* t = at<ArenaHeapTable>(low);
    auto* d = at<ArenaHeapDescriptor>(low + sizeof(ArenaHeapTable));
    for (int i = 0; i < heaps; ++i) d[i] = {-1, nullptr, nullptr};
    // With 4 heaps the table needs 20 + 4 * 12 = 68 bytes: a low of 0x1000 gives 0x1044, rounded
    // up to 0x1060.
    const u32 new_low = (low + need + 31) & ~31u;
    t->current = -1;
    t->count = heaps;
    t->start = at(new_low);
    t->end = at(high);
    t->heaps = d;
    g_tables[arena] = t;
    return new_low;
}

s32 CreateHeap(int arena, void* start, void* end) {
    ArenaHeapTable* t = table(arena);
    if (!t) return -1;
    const std::uintptr_t s = (addr(start) + 31) & ~std::uintptr_t{31};
    const std::uintptr_t e = addr(end) & ~std::uintptr_t{31};
    if (e <= s || e - s < 2 * kArenaCellHeader) return -1;
    InterruptLock lock;
    for (s32 i = 0; i < t->count; ++i) {
        ArenaHeapDescriptor& d = t->heaps.get()[i];
        if (d.size >= 0) continue;
        auto* cell = at<ArenaCell>(s);
        cell->prev = nullptr;
        cell->next = nullptr;
        cell->size = static_cast<u32>(e - s);
        d.size = static_cast<s32>(e - s);
        d.free_list = cell;
        d.allocated = nullptr;
        return i;
    }
    return -1;
}

s32 SetCurrentHeap(int arena, s32 heap) {
    ArenaHeapTable* t = table(arena);
    if (!t) return -1;
    const s32 previous = t->current;
    t->current = heap;
    return previous;
}

void* Alloc(int arena, s32 heap, u32 size) {
    InterruptLock lock;
    ArenaHeapDescriptor* d = descriptor(arena, heap);
    if (!d || size > 0xFFFFFF00u) return nullptr;
    // Room for the 32-byte header plus the size rounded up to 32: sizes 1 and 32 both need 64,
    // size 33 needs 96. The limit above keeps the addition from wrapping.
    const u32 need = (size + 63) & ~31u;
    ArenaCell* cell = d->free_list;
    while (cell && cell->size < need) cell = cell->next;
    if (!cell) return nullptr;
    // A 128-byte cell serving 64 splits into two of 64; a 96-byte cell is handed out whole,
    // because the 32 left over would hold only a header.
    if (cell->size - need > 63) {
        // Split: the remainder keeps the cell's place in the free list.
        auto* rest = at<ArenaCell>(addr(cell) + need);
        rest->size = cell->size - need;
        rest->prev = cell->prev.get();
        rest->next = cell->next.get();
        if (rest->prev)
            rest->prev->next = rest;
        else
            d->free_list = rest;
        if (rest->next) rest->next->prev = rest;
        cell->size = need;
    } else {
        unlink(d->free_list, cell);
    }
    cell->prev = nullptr;
    cell->next = d->allocated.get();
    if (cell->next) cell->next->prev = cell;
    d->allocated = cell;
    return at(addr(cell) + kArenaCellHeader);
}

void Free(int arena, s32 heap, void* block) {
    InterruptLock lock;
    ArenaHeapDescriptor* d = descriptor(arena, heap);
    if (!d || !block) return;
    auto* cell = at<ArenaCell>(addr(block) - kArenaCellHeader);
    unlink(d->allocated, cell);
    ArenaCell* prev = nullptr;
    ArenaCell* next = d->free_list;
    // Address order is what lets the merges below look at just the two list neighbours.
    while (next && addr(next) < addr(cell)) {
        prev = next;
        next = next->next;
    }
    cell->prev = prev;
    cell->next = next;
    if (prev)
        prev->next = cell;
    else
        d->free_list = cell;
    if (next) next->prev = cell;
    // The following cell is absorbed first, so the merge with the previous one carries the
    // combined size: 64, 64 and 128 touching bytes become 192, then 256.
    if (next && addr(cell) + cell->size == addr(next)) {
        cell->size += next->size;
        cell->next = next->next.get();
        if (cell->next) cell->next->prev = cell;
    }
    if (prev && addr(prev) + prev->size == addr(cell)) {
        prev->size += cell->size;
        prev->next = cell->next.get();
        if (prev->next) prev->next->prev = prev;
    }
}

}  // namespace ArenaHeap

void arena_heap_reset_for_tests() {
    for (auto& t : g_tables) t = nullptr;
}
