#include "platform/large_block.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/sanitizers.h"

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void* large_block_zeroed(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > (SIZE_MAX >> 2)) return nullptr;
    const std::size_t size = round_up(bytes, kLargePage);
    // One large page more than the block, so that an aligned start lies inside;
    // the slack before and after it goes back.
    const std::size_t mapped = size + kLargePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = round_up(start, kLargePage);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + mapped, used_end = aligned + size;
    if (end > used_end) munmap(reinterpret_cast<void*>(used_end), end - used_end);
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: a kernel without large pages for this process keeps small
    // ones, and the block works the same.
    madvise(block, size, MADV_HUGEPAGE);
#if VORNAX_ASAN
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + bytes, size - bytes);
#endif
    return block;
}

