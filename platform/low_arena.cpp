// Size-class allocator over MAP_32BIT chunks. Small blocks (up to 1 MiB) come
// from power-of-two classes with free lists; larger ones get their own mapping.
#include "platform/low_arena.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

#include "platform/fatal.h"
#include "platform/fixed_memory.h"
#include "platform/sanitizers.h"

#if VORNAX_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Also the least distance from the start of a block to the user pointer, which leaves room for the
// Header just below that pointer.
constexpr std::size_t kHeader = 64;            // keeps every alignment up to 64 natural
// Classes are exponents of two: class c holds blocks of 1 << c bytes.
constexpr std::size_t kMinClass = 6;           // 64 bytes
constexpr std::size_t kMaxClass = 20;          // 1 MiB
constexpr std::size_t kChunk = 16u << 20;      // 16 MiB of small blocks at a time
constexpr std::uint32_t kMagic = 0x4C4F5741;   // "LOWA"
constexpr std::uintptr_t kWindowBegin = 0x40000000;
constexpr std::uintptr_t kWindowEnd = 0x80000000;

// Kept directly below the user pointer, so low_free finds it at a fixed distance whatever the
// alignment was. It is 24 bytes long and must stay within kHeader.
struct Header {
    std::uint32_t magic;
    std::uint32_t size_class;  // 0 for a block with its own mapping
    std::uint64_t mapped_bytes;
    std::uint64_t offset;      // from the start of the header block to the user pointer
};

// Laid over the first bytes of a freed block, so the free lists need no memory of their own. The
// smallest block, 64 bytes, has ample room for it.
struct FreeNode { FreeNode* next; };

// The allocator's whole state; `lock` guards every other field.
struct Arena {
    std::mutex lock;
    // Indexed directly by class, so the entries below kMinClass stay empty.
    FreeNode* free_lists[kMaxClass + 1] = {};
    char* chunk_next = nullptr;
    char* chunk_end = nullptr;
    // The span starts inverted, so that no address lies in it before the first mapping.
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    std::uint64_t mapped = 0, handed_out = 0, blocks = 0, largest = 0;
};

// Built on first use, so an allocation made during static initialisation finds a ready arena.
Arena& arena() {
    static Arena a;
    return a;
}

// Bytes of the window that some mapping covers.
std::uint64_t window_mapped_bytes() {
    std::uint64_t bytes = 0;
    for (const MemRegion& r : memory_regions()) {
        // Regions are clipped to the window: one from 0x3FFFF000 to 0x40002000 counts for 0x2000
        // bytes.
        const std::uintptr_t b = r.begin > kWindowBegin ? r.begin : kWindowBegin;
        const std::uintptr_t e = r.end < kWindowEnd ? r.end : kWindowEnd;
        // A region wholly outside the window ends up with e <= b; without this test the unsigned
        // difference would wrap.
        if (e > b) bytes += e - b;
    }
    return bytes;
}

// Called with the arena's lock held.
void* map_low(Arena& a, std::size_t bytes, std::size_t request, const char* what) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) {
        fatal("low memory used up: no room in the 32-bit window for %s (%zu bytes); %" PRIu64 " KiB of its %" PRIu64
              " KiB are mapped, %" PRIu64 " KiB of them by the low arena, which has %" PRIu64
              " KiB handed out in %" PRIu64 " block(s)",
              what ? what : "a block", request, window_mapped_bytes() >> 10, std::uint64_t{kWindowEnd - kWindowBegin} >> 10,
              a.mapped >> 10, a.handed_out >> 10, a.blocks);
    }
    // Counts whole mappings, including chunk space that no block uses yet.
    a.mapped += bytes;
#if VORNAX_ASAN
    // Blocks of the C runtime that only low memory points at are held, not
    // leaked: the leak check reads the low arena's mappings as it reads the
    // program's own data.
    __lsan_register_root_region(p, bytes);
#endif
    return p;
}

// Widens the one span that low_owns tests. Freeing a block does not narrow it.
void note_range(Arena& a, void* p, std::size_t bytes) {
    auto b = reinterpret_cast<std::uintptr_t>(p);
    if (b < a.low) a.low = b;
    if (b + bytes > a.high) a.high = b + bytes;
}

// Rounds up to a power of two: 164 bytes give class 8 (256 bytes), and 64 or fewer give class 6.
// The total must not exceed 1 << kMaxClass, or the result would index past the free lists.
std::size_t class_of(std::size_t total) {
    std::size_t c = kMinClass;
    while ((std::size_t{1} << c) < total) ++c;
    return c;
}

}  // namespace

// Takes a recycled block, a piece of the current chunk or a separate mapping, in that order of
// preference, then places the header and the zeroed user area in it.
void* low_alloc(std::size_t size, std::size_t align, const char* what) {
    if (align == 0 || (align & (align - 1)) || align > 4096) fatal("low arena: bad alignment %zu", align);
    std::size_t pad = align > kHeader ? align : kHeader;
    // An alignment above 64 adds one more `align` of slack, because the start of the block may not
    // be that aligned. For size 100 and align 16 the total is 164; for size 100 and align 128 it
    // is 356.
    std::size_t total = size + pad + (align > kHeader ? align : 0);
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    char* base;
    Header h{kMagic, 0, 0, 0};
    // The limit applies to the total, so a request of exactly 1 MiB already gets its own mapping.
    if (total <= (std::size_t{1} << kMaxClass)) {
        std::size_t c = class_of(total);
        std::size_t bytes = std::size_t{1} << c;
        if (a.free_lists[c]) {
            base = reinterpret_cast<char*>(a.free_lists[c]);
            a.free_lists[c] = a.free_lists[c]->next;
        } else {
            // Blocks of a class are aligned to their own size (up to a page).
            // The fit is reckoned in integers: before the first chunk there is
            // no chunk pointer to step from.
            std::size_t natural = bytes < 4096 ? bytes : 4096;
            // Answers 0 when there is no chunk or the block does not fit. `at <= end` is tested
            // first, since rounding up may pass the end and `end - at` would then wrap.
            auto aligned_in_chunk = [&]() -> std::uintptr_t {
                if (!a.chunk_next) return 0;
                std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(a.chunk_next) + natural - 1) & ~(natural - 1);
                std::uintptr_t end = reinterpret_cast<std::uintptr_t>(a.chunk_end);
                return at <= end && end - at >= bytes ? at : 0;
            };
            std::uintptr_t at = aligned_in_chunk();
            if (!at) {
                // Whatever was left of the previous chunk is given up here; blocks already cut
                // from it stay valid.
                a.chunk_next = static_cast<char*>(map_low(a, kChunk, size, what));
                a.chunk_end = a.chunk_next + kChunk;
                note_range(a, a.chunk_next, kChunk);
                at = aligned_in_chunk();
                if (!at) fatal("low arena: a %zu-byte block does not fit a fresh chunk", bytes);
            }
            base = reinterpret_cast<char*>(at);
            a.chunk_next = base + bytes;
        }
        h.size_class = static_cast<std::uint32_t>(c);
        h.mapped_bytes = bytes;
    } else {
        // 1 MiB plus the 64-byte header is 1048640 bytes, which rounds up to 1052672, or 257
        // pages.
        std::size_t bytes = (total + 4095) & ~std::size_t{4095};
        base = static_cast<char*>(map_low(a, bytes, size, what));
        note_range(a, base, bytes);
        h.mapped_bytes = bytes;
    }
    // With base 0x40000000 and align 16 this gives 0x40000040, so the offset is 64 and the header
    // starts at 0x40000028.
    std::uintptr_t user = (reinterpret_cast<std::uintptr_t>(base) + pad + align - 1) & ~(align - 1);
    h.offset = user - reinterpret_cast<std::uintptr_t>(base);
    std::memcpy(reinterpret_cast<char*>(user) - sizeof(Header), &h, sizeof h);
    // A recycled block still holds its former contents, so the zeroing cannot be left to the fresh
    // mapping.
    std::memset(reinterpret_cast<void*>(user), 0, size);
    // Adds the whole block and not the requested size; low_free subtracts the same figure from the
    // header.
    a.handed_out += h.mapped_bytes;
    ++a.blocks;
    if (size > a.largest) a.largest = size;
    return reinterpret_cast<void*>(user);
}

// Null is ignored. Any other pointer must be one that low_alloc returned, since the bytes just
// below it are read as a header.
void low_free(void* block) {
    if (!block) return;
    Header h;
    std::memcpy(&h, static_cast<char*>(block) - sizeof(Header), sizeof h);
    if (h.magic != kMagic) fatal("low arena: free of %p, which it did not hand out", block);
    char* base = static_cast<char*>(block) - h.offset;
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    // Clearing the magic makes a second free of a block still on its free list stop at the check
    // above. The copy in `h` serves the rest of the function.
    std::memset(static_cast<char*>(block) - sizeof(Header), 0, sizeof(Header));
    a.handed_out -= h.mapped_bytes;
    --a.blocks;
    if (h.size_class == 0) {
#if VORNAX_ASAN
        __lsan_unregister_root_region(base, h.mapped_bytes);
#endif
        memory_map_changed();
        munmap(base, h.mapped_bytes);
        a.mapped -= h.mapped_bytes;
        return;
    }
    // A class block stays mapped and goes to the head of its list, so the next request of that
    // class gets it first.
    auto* node = reinterpret_cast<FreeNode*>(base);
    node->next = a.free_lists[h.size_class];
    a.free_lists[h.size_class] = node;
}

// Tests the span kept by note_range, with the upper end excluded.
bool low_owns(const void* pointer) {
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    auto p = reinterpret_cast<std::uintptr_t>(pointer);
    return p >= a.low && p < a.high;
}

LowMemoryFigures low_memory_figures() {
    LowMemoryFigures f{};
    f.window_bytes = kWindowEnd - kWindowBegin;
    // Measured before the lock is taken, so the window figure and the arena's figures may differ
    // by what other threads map in between.
    f.window_mapped = window_mapped_bytes();
    Arena& a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    f.arena_mapped = a.mapped;
    f.handed_out = a.handed_out;
    f.blocks = a.blocks;
    f.largest_request = a.largest;
    return f;
}

// The shifts by 10 round down, so a largest request of 1535 bytes prints as 1 KiB.
std::string low_memory_report_line() {
    const LowMemoryFigures f = low_memory_figures();
    char line[320];
    std::snprintf(line, sizeof line,
                  "[lowmem] 32-bit window %08" PRIxPTR "..%08" PRIxPTR ": %" PRIu64 " KiB of %" PRIu64
                  " KiB mapped, %" PRIu64 " KiB of them by the low arena (%" PRIu64 " KiB handed out in %" PRIu64
                  " block(s), the largest request %" PRIu64 " KiB)\n",
                  kWindowBegin, kWindowEnd, f.window_mapped >> 10, f.window_bytes >> 10, f.arena_mapped >> 10,
                  f.handed_out >> 10, f.blocks, f.largest_request >> 10);
    return line;
}
