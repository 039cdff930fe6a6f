// The running program's own image: where it is loaded, the identity its linker
// gave it, and its writable sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lowest and highest address of the program's loaded segments.
struct ProgramImageRange {
    std::uintptr_t base = 0;
    std::size_t size = 0;
};
ProgramImageRange program_image_range();
// Whether an address lies in one of the program's executable segments.
bool program_code_contains(std::uintptr_t address);

// The build identity: "build-id " and the linker's build-id note in hex, or,
// when the program has no such note, "image " and the SHA-256 of its loaded
// executable segments (the first 27 bytes, so the text fits 63 characters).
// Computed once.
const char* program_build_identity();

// The program's writable allocated sections (thread-local ones left out), from the section table of its own
// file; empty when the file cannot be read or its table is damaged.
struct ProgramSection {
    std::string name;
    std::uintptr_t address = 0;
    std::size_t size = 0;
    bool has_bytes = true;  // false for zero-filled (nobits) sections
};
std::vector<ProgramSection> program_writable_sections();
