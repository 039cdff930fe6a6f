// What differs between a copy of the world and the live bytes, as the
// determinism checks report it.
#include "hal/rollback/rollback_det_report.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/rollback/rollback_services.h"
#include "hal/savestate/savestate.h"
#include "hal/sdat/snd_command.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"

namespace {

// Both caps limit only what is logged. Runs past them are still found and counted, so the totals
// line stays exact.
constexpr int kPlainLogged = 12;
constexpr int kClassifiedLogged = 8;
constexpr int kRadioRanges = 2;
// The backward search for a block header covers 2 MiB, so a word deeper than that inside its block
// goes unnamed.
constexpr std::size_t kHeapSearch = 2u << 20;
constexpr u32 kHeapSizeBound = 0x800000;

// Buffers never shrink, and a request that already fits changes nothing. The pointer and size are
// updated only after realloc succeeds, so a failure leaves the old buffer valid and still owned.
// The bytes gained by growing are uninitialised.
bool grow(u8** buffer, std::size_t* have, std::size_t want) {
    if (want == 0 || want <= *have) return true;
    void* p = std::realloc(*buffer, want);
    if (!p) return false;
    *buffer = static_cast<u8*>(p);
    *have = want;
    return true;
}

// A byte of a range, 0 past its end.
u8 at(const u8* bytes, std::size_t size, std::size_t i) { return i < size ? bytes[i] : 0; }

struct Queues {
    const u8* sound = nullptr;
    std::size_t sound_size = 0;
    ImageRange radio[kRadioRanges] = {};
    int radio_count = 0;
};

Queues queues() {
    Queues q;
    const u8* image = savestate_world().image;
    const std::size_t image_size = savestate_world().image_size;
    const auto* sound = reinterpret_cast<const u8*>(&snd_command_queue());
    // The sound queue counts only when it lies wholly inside the image. Otherwise its base stays
    // null and classify never answers 1.
    if (sound >= image && sound + sizeof(SndCommandQueue) <= image + image_size) {
        q.sound = sound;
        q.sound_size = sizeof(SndCommandQueue);
    }
    const int n = radio_command_queue_ranges(q.radio, kRadioRanges);
    // The count is clamped to 0..kRadioRanges because classify indexes q.radio with it.
    q.radio_count = n < 0 ? 0 : n > kRadioRanges ? kRadioRanges : n;
    return q;
}

bool inside(const u8* p, const u8* base, std::size_t size) { return base && p >= base && p < base + size; }

// 1 sound queue, 2 radio queue, 0 outside.
int classify(const Queues& q, const u8* p) {
    // The sound queue is tested first, so a byte that lay in both queues would count as sound.
    if (inside(p, q.sound, q.sound_size)) return 1;
    for (int i = 0; i < q.radio_count; ++i)
        if (inside(p, q.radio[i].base, q.radio[i].size)) return 2;
    return 0;
}

// "host ARENA at %p+0x%zx (type 0x%x)", "host memory at ...", or "not a host address".
void describe(u32 value, char* out, std::size_t size) {
    MemQuery q, arena;
    const SavestateWorld w = savestate_world();
    if (!memory_query(value, &q) || q.state != MemState::Committed) {
        std::snprintf(out, size, "not a host address");
        return;
    }
    // The arena is recognised by its allocation base, so an address anywhere in the allocation
    // that holds the arena reads as ARENA. The test of w.arena comes first so that a null arena is
    // never queried.
    const bool in_arena = w.arena && memory_query(reinterpret_cast<std::uintptr_t>(w.arena), &arena) &&
                          arena.allocation_base == q.allocation_base;
    std::snprintf(out, size, "host %s at %p+0x%zx (type 0x%x)", in_arena ? "ARENA" : "memory",
                  reinterpret_cast<void*>(q.allocation_base), static_cast<std::size_t>(value - q.allocation_base),
                  static_cast<unsigned>(q.kind));
}

// The render-list actor with the highest address not above `p`.
void name_actor(const u8* arena, std::size_t offset) {
    // The owners in the render list are live addresses, so `arena` must be the live arena; the
    // addresses of a copy would not compare meaningfully with them.
    const u8* p = arena + offset;
    const fBase_c* best = nullptr;
    ProcessList* list = ProcessManager::RenderList();
    for (ProcessListNode* node = list ? list->head.get() : nullptr; node; node = node->next) {
        const fBase_c* owner = node->owner.get();
        // With owners at +0x100, +0x400 and +0x900 and a byte at +0x500, the one at +0x400 wins.
        // The actor's size is not looked at, so the printed distance tells whether the byte can
        // belong to it.
        if (owner && reinterpret_cast<const u8*>(owner) <= p && (!best || owner > best)) best = owner;
    }
    if (!best) return;
    std::fprintf(stderr, "[rb-det]       (arena +0x%zx is actor id %u at %p, +0x%zx)\n", offset,
                 static_cast<unsigned>(best->profileId), static_cast<const void*>(best),
                 static_cast<std::size_t>(p - reinterpret_cast<const u8*>(best)));
}

void name_word(const u8* was, const u8* now, std::size_t size, std::size_t offset) {
    // Rounds down to the word that holds the byte: 0x1236 becomes 0x1234. A word cut off by the
    // end of the range is not reported.
    const std::size_t word = offset & ~std::size_t{3};
    if (word + 4 > size) return;
    u32 a, b;
    std::memcpy(&a, was + word, 4);
    std::memcpy(&b, now + word, 4);
    char da[96], db[96];
    describe(a, da, sizeof da);
    describe(b, db, sizeof db);
    std::fprintf(stderr, "[rb-det]       word at +0x%zx: was 0x%08x (%s) now 0x%08x (%s)\n", word, a, da, b, db);
}

// Walks back from the word in steps of 4 and takes the first header whose payload covers it, which
// is the nearest one. It reads the headers from the live bytes, and prints nothing when none fits.
void name_heap_block(const u8* now, std::size_t size, std::size_t offset) {
    const std::size_t word = offset & ~std::size_t{3};
    const std::size_t lowest = word > kHeapSearch ? word - kHeapSearch : 0;
    for (std::size_t h = word;; h -= 4) {
        if (h + sizeof(BlockHeader) <= size) {
            u16 tag;
            u32 bytes;
            std::memcpy(&tag, now + h + offsetof(BlockHeader, tag), 2);
            std::memcpy(&bytes, now + h + offsetof(BlockHeader, size), 4);
            const std::size_t payload = h + sizeof(BlockHeader);
            // Payload data can hold the tag value by chance, so the size must also be plausible
            // and the payload must cover the word. A payload at 0x1000 of size 0x40 covers 0x103c
            // but not 0x1040.
            if (tag == kBlockUsed && bytes < kHeapSizeBound && word >= payload && word < payload + bytes) {
                u32 first[4] = {};
                // Words that would reach past the range stay 0 instead of being read.
                for (int i = 0; i < 4; ++i)
                    if (payload + 4 * i + 4 <= size) std::memcpy(&first[i], now + payload + 4 * i, 4);
                std::fprintf(stderr,
                             "[rb-det]       in heap block payload +0x%zx (%p) size 0x%x, at +0x%zx; first words %08x %08x %08x %08x\n",
                             payload, static_cast<const void*>(now + payload), bytes, word - payload, first[0],
                             first[1], first[2], first[3]);
                return;
            }
        }
        // The test comes before the subtraction because h is unsigned and would wrap below 0. With
        // lowest at 0, h still goes from 4 to 0, and the search ends there.
        if (h < lowest + 4) return;
    }
}

void around(const u8* was, const u8* now, std::size_t size, std::size_t offset) {
    // Up to 16 bytes before the offset and 20 from it on, cut at both ends of the range: offset
    // 0x40 shows 0x30 to 0x53, offset 4 starts at 0.
    const std::size_t from = offset >= 16 ? offset - 16 : 0, to = offset + 20 < size ? offset + 20 : size;
    std::fputs("[rb-det]       around: was", stderr);
    for (std::size_t i = from; i < to; ++i) std::fprintf(stderr, " %02x", was[i]);
    std::fputs("\n[rb-det]               now", stderr);
    for (std::size_t i = from; i < to; ++i) std::fprintf(stderr, " %02x", now[i]);
    std::fputs("\n", stderr);
}

}  // namespace

// Stops at the first buffer that fails. Those grown before it keep their new size and still belong
// to `c`, so det_copies_free releases them.
bool det_copies_reserve(DetCopies* c, std::size_t arena, std::size_t image, std::size_t hw) {
    return grow(&c->arena, &c->arena_size, arena) && grow(&c->image, &c->image_size, image) &&
           grow(&c->hw, &c->hw_size, hw);
}

// The reset to null pointers and zero sizes lets the same struct be reserved again or freed twice,
// since freeing null does nothing.
void det_copies_free(DetCopies* c) {
    std::free(c->arena);
    std::free(c->image);
    std::free(c->hw);
    *c = DetCopies{};
}

// Both pointers must hold `size` bytes. If bytes 4, 5 and 9 differ, the result is 3 bytes in 2
// ranges, first at 4.
void det_range_report(const char* name, const u8* straight, const u8* rerun, std::size_t size) {
    std::size_t bytes = 0, ranges = 0, first = 0;
    for (std::size_t i = 0; i < size;) {
        if (straight[i] == rerun[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < size && straight[j] != rerun[j]) ++j;
        if (ranges == 0) first = i;
        // Four bytes are printed from the start of the run whatever its length, so after a short
        // run the last ones may be equal on both sides.
        if (ranges < kPlainLogged)
            std::fprintf(stderr,
                         "[rb-det]     %s diff at +0x%zx (addr %p) len %zu: straight %02x%02x%02x%02x rerun %02x%02x%02x%02x\n",
                         name, i, static_cast<const void*>(rerun + i), j - i, at(straight, size, i),
                         at(straight, size, i + 1), at(straight, size, i + 2), at(straight, size, i + 3),
                         at(rerun, size, i), at(rerun, size, i + 1), at(rerun, size, i + 2), at(rerun, size, i + 3));
        ++ranges;
        bytes += j - i;
        i = j;
    }
    std::fprintf(stderr, "[rb-det]   %s: %zu differing bytes in %zu ranges (first at +0x%zx)\n", name, bytes, ranges,
                 first);
}

// `now` must point at the live bytes and not at a second copy, because the queues and actors are
// matched by address. `was` is the copy.
DetCounts det_classified_report(const char* name, const u8* was, const u8* now, std::size_t size, bool arena,
                                bool image) {
    DetCounts c;
    // Without `image` no byte is classified, and the sound, radio and outside counts stay 0.
    const Queues q = image ? queues() : Queues{};
    for (std::size_t i = 0; i < size;) {
        if (was[i] == now[i]) {
            ++i;
            continue;
        }
        // Radio and outside bytes are also counted per run, because they decide whether this run
        // is logged and how it is marked.
        std::size_t j = i, outside = 0, radio = 0;
        for (; j < size && was[j] != now[j]; ++j) {
            if (!image) continue;
            switch (classify(q, now + j)) {
            case 1: ++c.sound; break;
            case 2: ++radio; break;
            default: ++outside; break;
            }
        }
        c.radio += radio;
        c.outside += outside;
        // The first 8 runs are logged, and after them any run that touches the radio queue or lies
        // partly outside both. Later runs wholly inside the sound queue are only counted.
        if (c.ranges < kClassifiedLogged || outside || radio) {
            // Outside takes precedence: a run with both outside and radio bytes gets the outside
            // mark.
            const char* suffix = outside ? "  <-- OUTSIDE the sound command queue"
                                 : radio ? "  <-- the radio's command queue (excluded, see in_radio_queue)"
                                         : "";
            std::fprintf(stderr, "[rb-det]     %s diff at +0x%zx len %zu: was %02x %02x %02x %02x now %02x %02x %02x %02x%s\n",
                         name, i, j - i, at(was, size, i), at(was, size, i + 1), at(was, size, i + 2),
                         at(was, size, i + 3), at(now, size, i), at(now, size, i + 1), at(now, size, i + 2),
                         at(now, size, i + 3), suffix);
        }
        // The details describe the run's first differing byte only. This must stay ahead of the
        // increment of c.ranges so that it covers the same first 8 runs as the log line above.
        if (arena && c.ranges < kClassifiedLogged) {
            name_actor(now, i);
            name_word(was, now, size, i);
            name_heap_block(now, size, i);
            around(was, now, size, i);
        }
        ++c.ranges;
        c.bytes += j - i;
        i = j;
    }
    std::fprintf(stderr, "[rb-det]   %s: %zu differing bytes in %zu ranges\n", name, c.bytes, c.ranges);
    return c;
}

void det_dump(const char* path, const u8* bytes, std::size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    // A failed open and a short write both end in the one error line; a short write can leave a
    // partial file behind.
    const bool ok = f && std::fwrite(bytes, 1, size, f) == size;
    if (f) std::fclose(f);
    if (!ok) std::fprintf(stderr, "[rb-det] could not write %s\n", path);
}
