// Reads the writable data an object file defines: the symbols of data objects
// (and thread-local ones) in sections the program may write at run time, with
// the names the compiler makes for its own use left out and the pieces it
// splits one variable into joined again, each under its demangled name.
#pragma once

#include <string>
#include <vector>

namespace census {

struct WritableSymbol {
    std::string name;     // demangled, the compiler's split suffix removed
    bool in_image;        // lies in a .qvstate section (an image band)
    bool thread_local_;   // a thread-local object
};

// The writable symbols of the ELF object at `path`, sorted by name, one entry
// per name. Returns false with `error` set when the file is not a readable
// 64-bit little-endian ELF object.
bool read_writable_symbols(const std::string& path, std::vector<WritableSymbol>& out, std::string& error);

// The rules the reader applies to a raw symbol name, open for their own test:
// whether the compiler or a sanitizer made the symbol for itself, and the name
// a symbol is listed under (demangled, split suffixes removed).
bool compiler_made(const std::string& raw);
std::string listed_name(const std::string& raw);

// Whether a section of this name and these flags holds data the program may
// write after start-up (relocated read-only data and the constructor tables
// are written only by the loader).
bool writable_section(const std::string& name, unsigned long flags, unsigned type);

}  // namespace census
