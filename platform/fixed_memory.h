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
// The region that contains `address`, or nullptr.
const MemRegion* region_containing(const std::vector<MemRegion>& regions, std::uintptr_t address);
// True when any mapping overlaps [address, address + size).
bool range_is_mapped(std::uintptr_t address, std::size_t size);
