// The host arena at its fixed address, and the global delete that sends blocks
// inside it back to the game's default heap.
#include "hal/memory/host_arena.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hal/memory/game_heap.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"

// The global delete reaches the game's heap through a weak reference: a program
// that links the arena but none of the game's heaps (the arena's placement
// probe) can hold no arena block, and so does not take in the heap and all it
// reaches for the delete's sake.
namespace Memory {
[[gnu::weak]] void FreeToHeap(void* block, Heap* heap);
}  // namespace Memory

// The first byte of the program's image (the linker's own symbol).
extern "C" const char __executable_start[];

namespace {

constexpr u32 kDefaultBytes = 0x800000;
constexpr u32 kAlign = 0x10000;

// Read by the global delete from any thread, written once by the creation.
constinit std::atomic<u32> g_base{0};
constinit std::atomic<u32> g_high{0};
u32 g_low = 0;
bool g_created = false;
bool g_fixed = false;
bool g_seeded = false;

u32 arena_bytes() {
    const long mib = switch_number("VORNAX_HOST_ARENA_MB", 0);
    if (mib == 0) return kDefaultBytes;
    if (mib < 0 || mib > long{host_arena_max_mib()}) {
        std::fprintf(stderr,
                     "[arena] VORNAX_HOST_ARENA_MB=%s refused: the arena takes 1 to %u MiB (the room between 0x%08x and the program's image); it keeps %u MiB\n",
                     env_get("VORNAX_HOST_ARENA_MB"), host_arena_max_mib(), kHostArenaFixedBase, kDefaultBytes >> 20);
        return kDefaultBytes;
    }
    return static_cast<u32>(mib) << 20;
}

u32 load_word(u32 address) {
    u32 v;
    std::memcpy(&v, reinterpret_cast<const void*>(std::uintptr_t{address}), sizeof v);
    return v;
}

void store_word(u32 address, u32 value) {
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{address}), &value, sizeof value);
}

bool os_words_backed() {
    return io_span_is_backed(kOsArenaLowWord, 4) && io_span_is_backed(kOsArenaHighWord, 4);
}

}  // namespace

u32 host_arena_max_mib() {
    const auto image = reinterpret_cast<std::uintptr_t>(__executable_start);
    return image > kHostArenaFixedBase ? static_cast<u32>((image - kHostArenaFixedBase) >> 20) : 0;
}

void host_arena_init() {
    if (g_created) return;
    g_created = true;
    const u32 size = arena_bytes();
    u32 base = 0;
    if (fixed_reserve(kHostArenaFixedBase, size, MemProt::ReadWrite)) {
        base = kHostArenaFixedBase;
        g_fixed = true;
    } else {
        std::fprintf(stderr, "[savestate] arena not at fixed base; disk states off this run\n");
        // Game data points into the arena with 32-bit words, so the stand-in block
        // comes from low memory too.
        if (void* block = low_map(std::size_t{size} + kAlign)) {
            const auto start = reinterpret_cast<std::uintptr_t>(block);
            base = static_cast<u32>((start + kAlign - 1) & ~std::uintptr_t{kAlign - 1});
        }
    }
    if (base == 0) return;  // the arena stays empty
    g_low = base;
    g_high.store(base + size, std::memory_order_release);
    g_base.store(base, std::memory_order_release);
}

u32 host_arena_base() {
    host_arena_init();
    return g_base.load(std::memory_order_relaxed);
}

u32 host_arena_low() {
    host_arena_init();
    return g_seeded ? load_word(kOsArenaLowWord) : g_low;
}

u32 host_arena_high() {
    host_arena_init();
    return g_high.load(std::memory_order_relaxed);
}

bool port_arena_is_fixed() {
    host_arena_init();
    return g_fixed;
}

void host_arena_set_low(u32 address) {
    host_arena_init();
    if (g_seeded)
        store_word(kOsArenaLowWord, address);
    else
        g_low = address;
}

void host_arena_seed_os() {
    host_arena_init();
    if (g_seeded || !os_words_backed()) return;
    g_seeded = true;
    const u32 low = g_low, high = g_high.load(std::memory_order_relaxed);
    store_word(kOsArenaHighWord, high);
    store_word(kOsArenaLowWord, low);
    std::fprintf(stderr, "[arena] OS arena %d seeded: lo %08x hi %08x\n", 0, low, high);
}

bool host_arena_owns(const void* block) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const u32 base = g_base.load(std::memory_order_acquire);
    return base != 0 && at >= base && at < g_high.load(std::memory_order_relaxed);
}

// The global delete: nothing for null, arena blocks to the game's default heap,
// everything else to the C runtime. The global new is replaced beside it with the
// standard C runtime form, so every block the delete frees came from malloc.
namespace {
void* allocate(std::size_t size, std::size_t align) {
    if (size == 0) size = 1;
    for (;;) {
        void* block = align <= alignof(std::max_align_t)
                          ? std::malloc(size)
                          : std::aligned_alloc(align, (size + align - 1) / align * align);
        if (block) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocate_nothrow(std::size_t size, std::size_t align) noexcept {
    try {
        return allocate(size, align);
    } catch (...) {
        return nullptr;
    }
}

void route_delete(void* block) {
    if (!block) return;
    if (!host_arena_owns(block)) return std::free(block);
    if (!&Memory::FreeToHeap) {
        std::fputs("FATAL: a block of the host arena was deleted in a program without the game's heaps\n", stderr);
        std::abort();
    }
    Memory::FreeToHeap(block, nullptr);
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size, 1); }
void* operator new[](std::size_t size) { return allocate(size, 1); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_nothrow(size, 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_nothrow(size, 1); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate(size, std::size_t(align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate(size, std::size_t(align)); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size, std::size_t(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size, std::size_t(align));
}

void operator delete(void* block) noexcept { route_delete(block); }
void operator delete[](void* block) noexcept { route_delete(block); }
void operator delete(void* block, std::size_t) noexcept { route_delete(block); }
void operator delete[](void* block, std::size_t) noexcept { route_delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { route_delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { route_delete(block); }
void operator delete(void* block, std::align_val_t) noexcept { route_delete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { route_delete(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { route_delete(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { route_delete(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { route_delete(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { route_delete(block); }
