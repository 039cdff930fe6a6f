// The cartridge's small container formats, written from their description:
// name tables (FNT), NARC archives and LZ77 streams, with the little-endian
// helpers they share. The tests' fixtures and the demo cartridge's generator
// both build their files with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A name table (the cartridge's FNT layout) for the given file paths; the ids
// follow directory order (every directory's files consecutive). `ids` receives
// the paths by file id.
Bytes build_fnt(const std::vector<std::string>& paths, std::vector<std::string>* ids);
// A NARC of the given members, named by `names` (paths inside the archive).
Bytes build_narc(const std::vector<Bytes>& members, const std::vector<std::string>& names);
// An LZ77 stream (type byte first) with real back-references, and the same
// behind the "LZ77" tag.
Bytes lz77_compress(const Bytes& data);
Bytes lz77_tagged(const Bytes& data);
Bytes pattern_bytes(std::size_t size, unsigned seed);
// A little-endian word at `at`; the bytes grow to take it when they are short.
void put32(Bytes& out, std::size_t at, std::uint32_t value);
