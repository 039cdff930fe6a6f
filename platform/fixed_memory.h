// Memory at fixed addresses and the process's map of its own address space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class MemProt { None, Read, ReadWrite, ReadWriteExec };

// Maps anonymous zeroed memory exactly at `address` without replacing anything
// already there. Returns false (and the errno in *error) when the range is taken.
bool fixed_reserve(std::uintptr_t address, std::size_t size, MemProt prot, int* error = nullptr);
bool fixed_release(std::uintptr_t address, std::size_t size);
// Maps anonymous zeroed read-write memory anywhere below 2 GiB; null when there
// is none. Released with fixed_release.
void* low_map(std::size_t size);
bool mem_protect(void* address, std::size_t size, MemProt prot);
std::size_t page_size();

// One line of /proc/self/maps.
struct MemRegion {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::string perms;  // "rw-p" and the like
    std::uint64_t offset = 0;
    std::string path;   // mapped file, "[heap]", "[stack]", or empty for anonymous
};

std::vector<MemRegion> memory_regions();
// How many times this process has unmapped or reprotected memory through the
// platform's calls: a copy of memory_regions() taken at one count may be stale
// once the count has moved. memory_map_changed() moves it (for an munmap made
// elsewhere in the platform layer).
std::uint64_t memory_map_changes();
void memory_map_changed();
// Whether [begin, end) lies inside one range fixed_reserve mapped and no
// fixed_release has touched since: memory only the platform's calls change.
bool fixed_span_reserved(std::uintptr_t begin, std::uintptr_t end);
// Whether every page of [address, address + size) is mapped now (one system
// call; says nothing of the pages' protection).
bool pages_mapped_now(std::uintptr_t address, std::size_t size);
// The region that contains `address`, or nullptr.
const MemRegion* region_containing(const std::vector<MemRegion>& regions, std::uintptr_t address);
// True when any mapping overlaps [address, address + size).
bool range_is_mapped(std::uintptr_t address, std::size_t size);

// What one stretch of the address space is, as a region query sees it: from the
// page of the queried address to the end of the mapping (or of the free gap)
// that holds it.
enum class MemState { Free, Reserved, Committed };  // reserved: mapped with no access
enum class MemKind { None, Private, Mapped, Module };  // module: a loaded program or library
struct MemQuery {
    std::uintptr_t region_base = 0;
    std::uintptr_t region_size = 0;
    std::uintptr_t allocation_base = 0;  // where the mapping (or the module) begins; 0 when free
    MemState state = MemState::Free;
    MemKind kind = MemKind::None;
    std::string perms;  // "rw-p" and the like; empty when free
    std::string path;   // the file mapped there, empty when none or unknown
};
// False when the address lies past the last mapping of the address space.
bool memory_query(std::uintptr_t address, MemQuery* out);
