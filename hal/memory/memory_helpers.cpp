/*
 * Implements the game's fills and copies over raw addresses. Copy counts the transfers aimed at
 * either window register before moving the data, while CopyWords reports to the register audit
 * instead and leaves the census alone. Both end in the same word copier, which picks a block move
 * or an ascending loop. The census counters are plain globals without locking.
 */
#include "hal/memory/memory_helpers.h"

#include <cstdint>
#include <cstring>

#include "hal/memory/game_heap.h"
#include "qvo/io/register_audit.h"

namespace {

constexpr std::uintptr_t kMainWindow = 0x04000040;
constexpr std::uintptr_t kSubWindow = 0x04001040;

u64 g_copies = 0, g_bytes = 0, g_changes = 0;
u32 g_last_word = 0;

// Half-open ranges: blocks that merely touch do not overlap.
bool overlapping(const void* a, const void* b, std::size_t n) {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x < y + n && y < x + n;
}

u32 first_word(const void* source) {
    u32 w;
    std::memcpy(&w, source, sizeof w);
    return w;
}

// Word by word upwards, or one block move when more than 3 words do not overlap.
void copy_words(const void* source, void* destination, u32 words) {
    // memcpy is undefined for overlapping ranges, so those take the loop below.
    if (words > 3 && !overlapping(source, destination, std::size_t{words} * 4)) {
        std::memcpy(destination, source, std::size_t{words} * 4);
        return;
    }
    // Volatile access keeps the stores single and in ascending order. With the destination one
    // word above the source, the first word is thereby repeated through the whole range.
    auto* in = static_cast<const volatile u32*>(source);
    auto* out = static_cast<volatile u32*>(destination);
    for (u32 i = 0; i < words; ++i) out[i] = in[i];
}

}  // namespace

namespace Memory {

void Fill32(u32 value, void* destination, u32 byte_count) {
    auto* out = static_cast<u32*>(destination);
    for (u32 i = 0; i < byte_count / 4; ++i) out[i] = value;
}

void Copy(const void* source, void* destination, u32 n) {
    const auto to = reinterpret_cast<std::uintptr_t>(destination);
    if (to == kMainWindow || to == kSubWindow) {
        ++g_copies;
        g_bytes += n;
        // Fewer than 4 bytes cannot supply a word, so 0 is recorded rather than reading past the
        // source.
        const u32 word = n >= 4 ? first_word(source) : 0;
        if (g_copies == 1 || word != g_last_word) ++g_changes;
        g_last_word = word;
    }
    const auto from = reinterpret_cast<std::uintptr_t>(source);
    // One misaligned address or an odd count sends the whole copy down the byte path.
    if (from % 4 || to % 4 || n % 4) {
        if (n > 15 && !overlapping(source, destination, n)) {
            std::memcpy(destination, source, n);
            return;
        }
        auto* in = static_cast<const volatile u8*>(source);
        auto* out = static_cast<volatile u8*>(destination);
        for (u32 i = 0; i < n; ++i) out[i] = in[i];
        return;
    }
    copy_words(source, destination, n / 4);
}

void CopyWords(const void* source, void* destination, u32 byte_count) {
    ppu_audit_copy_words(source, destination, byte_count);
    copy_words(source, destination, byte_count / 4);
}

void Copy16(const void* source, void* destination, s32 byte_count) {
    if (byte_count <= 0) return;
    auto* in = static_cast<const volatile u16*>(source);
    auto* out = static_cast<volatile u16*>(destination);
    // An odd count is rounded up to a full halfword: 5 bytes become 3 halfwords, so 6 bytes are
    // written.
    const u32 halves = (static_cast<u32>(byte_count) + 1) / 2;
    for (u32 i = 0; i < halves; ++i) out[i] = in[i];
}

void* Alloc(u32 size) { return AllocFromHeap(size, 4, nullptr); }
void Free(void* block) { FreeToHeap(block, nullptr); }

}  // namespace Memory

void copy_census_read(u64* copies, u64* bytes, u32* last_word, u64* changes) {
    *copies = g_copies;
    *bytes = g_bytes;
    *last_word = g_last_word;
    *changes = g_changes;
}
