// The synthetic game-data set of the tests: a made-up cartridge (main program
// and a few overlays with patterned bytes), a layout of parts and symbols of
// every kind the real build has, and from them the blob (assembled by the
// recipe), the manifest and the recipe. The checked-in build tables under
// tests/data/romdata/build-tables are this set's manifest and recipe; the
// programs of the tests are built from them.
#pragma once

#include <string>
#include <vector>

#include "hosting/types.h"

struct SynthRow {
    std::string part;
    std::string name;
    u64 size;
    std::string source;
    u64 source_offset;
};

struct SynthPart {
    std::string name;
    u64 offset;
    u64 size;
    std::string digest;
};

struct SynthSym {
    std::string part;
    std::string name;
    u64 offset;
    u64 size;
    std::string digest;
};

struct SyntheticSet {
    std::vector<SynthRow> layout;
    std::vector<u8> blob;
    std::vector<SynthPart> parts;
    std::vector<SynthSym> syms;
    std::string digest;
    std::string manifest;  // CR LF line ends
    std::string recipe;
};

const SyntheticSet& synthetic_set();

// The made-up source image the recipe names ("arm9", "ov001", ...).
const std::vector<u8>& synthetic_source(const std::string& source);

// Assembles a blob from recipe rows as the first run does: a zeroed buffer of
// `size`, each row copied from its source as far as the source reaches.
std::vector<u8> assemble_blob(u64 size, const std::vector<SynthRow>& rows);

// Manifest text from its parts and symbols, rows in the given order.
std::string format_manifest(const std::string& digest, u64 size, const std::vector<SynthPart>& parts,
                            const std::vector<SynthSym>& syms, const char* line_end = "\r\n");

// Splits a table into its lines (without line ends) and joins them again.
std::vector<std::string> table_lines(const std::string& text);
std::string join_lines(const std::vector<std::string>& lines, const char* line_end = "\r\n");

std::string digest_of(const u8* data, std::size_t size);
inline std::string digest_of(const std::vector<u8>& bytes) { return digest_of(bytes.data(), bytes.size()); }
