#include "platform/fixed_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {
int native_prot(MemProt prot) {
    switch (prot) {
    case MemProt::None: return PROT_NONE;
    case MemProt::Read: return PROT_READ;
    case MemProt::ReadWrite: return PROT_READ | PROT_WRITE;
    case MemProt::ReadWriteExec: return PROT_READ | PROT_WRITE | PROT_EXEC;
    }
    return PROT_NONE;
}
}  // namespace

bool fixed_reserve(std::uintptr_t address, std::size_t size, MemProt prot, int* error) {
    void* want = reinterpret_cast<void*>(address);
    void* got = mmap(want, size, native_prot(prot), MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED) {
        if (error) *error = errno;
        return false;
    }
    if (got != want) {  // kernels without MAP_FIXED_NOREPLACE treat it as a hint
        munmap(got, size);
        if (error) *error = EEXIST;
        return false;
    }
    if (error) *error = 0;
    return true;
}

bool fixed_release(std::uintptr_t address, std::size_t size) {
    return munmap(reinterpret_cast<void*>(address), size) == 0;
}

bool mem_protect(void* address, std::size_t size, MemProt prot) {
    return mprotect(address, size, native_prot(prot)) == 0;
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::vector<MemRegion> memory_regions() {
    std::vector<MemRegion> regions;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return regions;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long begin = 0, end = 0, offset = 0, inode = 0;
        char perms[8] = {0}, dev[32] = {0};
        int consumed = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %31s %lu %n", &begin, &end, perms, &offset, dev, &inode, &consumed) < 6)
            continue;
        MemRegion r;
        r.begin = begin;
        r.end = end;
        r.perms = perms;
        r.offset = offset;
        const char* rest = line + consumed;
        std::size_t len = std::strlen(rest);
        while (len && (rest[len - 1] == '\n' || rest[len - 1] == ' ')) --len;
        r.path.assign(rest, len);
        regions.push_back(std::move(r));
    }
    std::fclose(maps);
    return regions;
}

const MemRegion* region_containing(const std::vector<MemRegion>& regions, std::uintptr_t address) {
    for (const MemRegion& r : regions)
        if (address >= r.begin && address < r.end) return &r;
    return nullptr;
}

bool range_is_mapped(std::uintptr_t address, std::size_t size) {
    for (const MemRegion& r : memory_regions())
        if (r.begin < address + size && address < r.end) return true;
    return false;
}
