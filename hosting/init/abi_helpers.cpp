/*
 * Stateless helpers that write 48-byte matrices, divide without trapping, and build or tear down
 * arrays. `array_new_counted` takes a block from the game heap, writes its header and leaves the
 * elements to `abi_construct_array`. `abi_destruct_array` walks the other way and frees nothing,
 * so releasing the block is a separate step.
 */
#include "hosting/init/abi_helpers.h"

#include <cstring>

#include "hosting/init/init_services.h"

void mtx43_copy(const void* source, void* destination) {
    const auto* s = static_cast<const u8*>(source);
    auto* d = static_cast<u8*>(destination);
    if (s + 48 <= d || d + 48 <= s) {
        std::memcpy(d, s, 48);
        return;
    }
    // Order matters here: with the destination 4 bytes above the source, each word read was just
    // written, so the first word fills all twelve.
    for (int i = 0; i < 12; ++i) {
        u32 w;
        std::memcpy(&w, s + 4 * i, 4);
        std::memcpy(d + 4 * i, &w, 4);
    }
}

void mtx43_rot_y(void* matrix, s16 sine, s16 cosine) {
    const s32 m[12] = {cosine, 0, -sine, 0, 0x1000, 0, sine, 0, cosine, 0, 0, 0};
    std::memcpy(matrix, m, sizeof m);
}

s32 abi_div_or_zero(s32 a, s32 b) {
    if (b == 0) return 0;
    // Unsigned negation wraps, so 0x80000000 stays 0x80000000 where a signed divide would
    // overflow.
    if (b == -1) return static_cast<s32>(0u - static_cast<u32>(a));
    return a / b;
}

void abi_construct_array(void* array, s32 count, u32 size, ArrayElementFn* constructor) {
    if (!array || !constructor) return;
    for (s32 i = 0; i < count; ++i) constructor(static_cast<u8*>(array) + std::size_t(i) * size);
}

void abi_destruct_array(void* array, s32 count, u32 size, ArrayElementFn* destructor) {
    if (!array || !destructor) return;
    for (s32 i = count - 1; i >= 0; --i) destructor(static_cast<u8*>(array) + std::size_t(i) * size);
}

void* array_new_counted(s32 count, u32 size, u32 header, ArrayElementFn* constructor) {
    if (count < 0 || header < 8) return nullptr;
    // The sum is taken in 64 bits so that it cannot wrap to a small block: 0x10000 elements of
    // 0x10000 bytes plus 8 gives 0x100000008 and is refused.
    const u64 total = u64(u32(count)) * size + header;
    if (total > 0xFFFFFFFFu) return nullptr;
    auto* block = static_cast<u8*>(Memory::AllocFromHeap(static_cast<u32>(total), 4, static_cast<Heap*>(Memory::game_heap())));
    if (!block) return nullptr;
    const u32 words[2] = {size, u32(count)};
    std::memcpy(block, words, 8);
    u8* first = block + header;
    if (constructor) abi_construct_array(first, count, size, constructor);
    return first;
}
