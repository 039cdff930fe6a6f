/*
 * Wraps mmap, munmap and mprotect, and reads /proc/self/maps to tell what lies at an address. Two
 * pieces of shared state help callers avoid rereading the map: a counter moved by unmaps and
 * protection changes, and a mutex-guarded table of the ranges fixed_reserve obtained.
 * fixed_release drops its span from the table before unmapping it, so the table does not vouch for
 * memory already gone. memory_query and range_is_mapped read the map afresh on each call and keep
 * no copy.
 */
#include "platform/fixed_memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<std::uint64_t> g_map_changes{0};

// The ranges fixed_reserve mapped, less those a release touched since.
struct ReservedRange {
    std::uintptr_t begin, end;
};
constexpr int kMostReserved = 64;
std::mutex g_reserved_lock;
ReservedRange g_reserved[kMostReserved];
int g_reserved_count = 0;

void reserved_add(std::uintptr_t begin, std::uintptr_t end) {
    std::lock_guard<std::mutex> guard(g_reserved_lock);
    // When all 64 slots are taken the range goes unrecorded. The mapping still works;
    // fixed_span_reserved merely answers false for it.
    if (g_reserved_count < kMostReserved) g_reserved[g_reserved_count++] = {begin, end};
}

// Forgets every range the span touches (a part released forgets the whole).
void reserved_forget(std::uintptr_t begin, std::uintptr_t end) {
    std::lock_guard<std::mutex> guard(g_reserved_lock);
    // The last entry fills the hole and i stays put, so that the moved entry is tested too. The
    // ranges are half-open: releasing [0x3000, 0x4000) leaves [0x1000, 0x3000) recorded.
    for (int i = 0; i < g_reserved_count;) {
        if (g_reserved[i].begin < end && begin < g_reserved[i].end)
            g_reserved[i] = g_reserved[--g_reserved_count];
        else
            ++i;
    }
}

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
        memory_map_changed();
        munmap(got, size);
        if (error) *error = EEXIST;
        return false;
    }
    if (error) *error = 0;
    reserved_add(address, address + size);
    return true;
}

// The acquire load pairs with the increment in memory_map_changed: a thread that sees a new count
// also sees what the other thread wrote before moving it.
std::uint64_t memory_map_changes() { return g_map_changes.load(std::memory_order_acquire); }
void memory_map_changed() { g_map_changes.fetch_add(1, std::memory_order_acq_rel); }

// The span must fit within a single entry; one that runs across two adjoining reservations gives
// false.
bool fixed_span_reserved(std::uintptr_t begin, std::uintptr_t end) {
    std::lock_guard<std::mutex> guard(g_reserved_lock);
    for (int i = 0; i < g_reserved_count; ++i)
        if (g_reserved[i].begin <= begin && end <= g_reserved[i].end) return true;
    return false;
}

bool pages_mapped_now(std::uintptr_t address, std::size_t size) {
    const std::uintptr_t page = page_size();
    const std::uintptr_t begin = address & ~(page - 1);
    // Both ends widen to whole pages: with 4096-byte pages, address 0x1ff0 and size 0x20 give
    // [0x1000, 0x3000), two pages.
    const std::uintptr_t end = (address + size + page - 1) & ~(page - 1);
    // mincore fails with ENOMEM when a page of the span is not mapped; its
    // vector is filled in slices so that any span needs no more than this.
    unsigned char residency[256];
    // Each slice covers 256 pages, one vector byte per page, which is 1 MiB with 4096-byte pages.
    for (std::uintptr_t at = begin; at < end; at += sizeof residency * page) {
        const std::size_t length = std::min<std::uintptr_t>(end - at, sizeof residency * page);
        if (mincore(reinterpret_cast<void*>(at), length, residency) != 0) return false;
    }
    return true;
}

bool fixed_release(std::uintptr_t address, std::size_t size) {
    reserved_forget(address, address + size);
    memory_map_changed();
    return munmap(reinterpret_cast<void*>(address), size) == 0;
}

void* low_map(std::size_t size) {
    void* got = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    return got == MAP_FAILED ? nullptr : got;
}

bool mem_protect(void* address, std::size_t size, MemProt prot) {
    memory_map_changed();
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
        // %n is not counted in sscanf's result, so a full line yields 6. The blank before it skips
        // the padding, leaving consumed at the start of the path; on an anonymous mapping it
        // swallows the line end and the path stays empty.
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

// The pointer leads into the caller's vector and is valid only as long as that vector is left
// unchanged.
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

namespace {
// The top of the user address space on x86-64 with four-level page tables.
constexpr std::uintptr_t kUserTop = std::uintptr_t{1} << 47;

bool is_private_name(const std::string& path) {
    return path.empty() || path == "[heap]" || path.rfind("[stack", 0) == 0 || path.rfind("[anon", 0) == 0;
}
}  // namespace

bool memory_query(std::uintptr_t address, MemQuery* out) {
    if (address >= kUserTop) return false;
    const std::uintptr_t page = address & ~(static_cast<std::uintptr_t>(page_size()) - 1);
    std::vector<MemRegion> regions = memory_regions();
    *out = MemQuery{};
    std::size_t i = 0;
    while (i < regions.size() && regions[i].end <= address) ++i;
    // The kernel lists mappings by rising address, so the first one ending above the address
    // either holds it or bounds the gap. For address 0x5123 with the next mapping at 0x9000, the
    // gap reported has base 0x5000 and size 0x4000.
    if (i == regions.size() || regions[i].begin > address) {
        out->region_base = page;
        out->region_size = (i == regions.size() ? kUserTop : regions[i].begin) - page;
        return true;
    }
    const MemRegion& r = regions[i];
    out->region_base = r.begin > page ? r.begin : page;
    out->region_size = r.end - out->region_base;
    out->perms = r.perms;
    out->state = r.perms.compare(0, 3, "---") == 0 ? MemState::Reserved : MemState::Committed;
    out->allocation_base = r.begin;
    if (is_private_name(r.path)) {
        out->kind = MemKind::Private;
        return true;
    }
    if (r.path[0] == '[') {  // kernel-provided pages: the vDSO is a module, the rest is unnamed
        out->kind = r.path == "[vdso]" ? MemKind::Module : MemKind::None;
        out->path = out->kind == MemKind::Module ? r.path : std::string();
        return true;
    }
    out->path = r.path;
    bool executable = false;
    std::uintptr_t lowest = r.begin;
    for (const MemRegion& other : regions) {
        // A library is usually mapped as several regions with different permissions. One
        // executable region of the same path makes them all a module, whose base is the lowest of
        // them, even when the queried page is plain data.
        if (other.path != r.path) continue;
        if (other.perms.size() > 2 && other.perms[2] == 'x') executable = true;
        if (other.begin < lowest) lowest = other.begin;
    }
    if (executable) {
        out->kind = MemKind::Module;
        out->allocation_base = lowest;
    } else {
        out->kind = MemKind::Mapped;
        std::size_t j = i;  // the mapping starts where this file's contiguous run does
        while (j > 0 && regions[j - 1].end == regions[j].begin && regions[j - 1].path == r.path) --j;
        out->allocation_base = regions[j].begin;
    }
    return true;
}
