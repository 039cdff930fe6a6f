// The scenes' NARC mount: an image placed at the end
// of a mapping with an unmapped page behind it, mounted, every member row of
// the mounted archive read, and the name released again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "hal/cartridge/fs_services.h"
#include "src/scenes/scene_archives.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t need = size;
    const std::size_t mapped = ((need + page - 1) / page + 1) * page;
    void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (m == MAP_FAILED) return 0;
    auto* map = static_cast<std::uint8_t*>(m);
    mprotect(map + mapped - page, page, PROT_NONE);
    std::uint8_t* begin = map + mapped - page - need;
    if (size) std::memcpy(begin, data, size);
    // The record lies apart from the image here, so that the image's end
    // touches the unmapped page.
    alignas(16) static MountedArchive record;
    MountedArchive* block = &record;
    const char* why = nullptr;
    if (MountNarcArchive(block, "fz", begin, size, &why)) {
        const FsArchive& a = block->record;
        const std::uint8_t* base = p32_widen<const std::uint8_t>(a.base);
        const std::uint8_t* fat = p32_widen<const std::uint8_t>(a.base + a.fat);
        for (u32 i = 0; i < a.fat_size / 8; ++i) {
            u32 span[2];
            std::memcpy(span, fat + 8 * i, 8);
            if (span[0] > span[1]) fuzz_finding("a mounted member ends before it starts");
            volatile std::uint8_t sink = span[1] > span[0] ? base[span[1] - 1] : 0;
            (void)sink;
        }
        FS_ReleaseArchiveName(&block->record);
    }
    munmap(map, mapped);
    return 0;
}
