// The synthetic game-data set of the tests: a made-up cartridge (main program
// and a few overlays with patterned bytes, and the demo's tables of
// tests/support/demo_set.h), a layout of parts and symbols of every kind the
// real build has, and from them the blob (assembled by the recipe), the
// manifest, the recipe and the named bindings. The build writes this set's
// tables (vornax_synthgen, cmake/BuildTables.cmake) and builds the programs of
// the tests from them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "tests/support/demo_set.h"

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
    std::string bindings;  // data_bindings.tsv
};

const SyntheticSet& synthetic_set();

// A source image by its name ("arm9", "ov001", ...).
using SourceImages = std::function<const std::vector<u8>&(const std::string&)>;
// A set from a layout (rows of each part together, parts in blob order), the
// source images its rows name and its bindings.
SyntheticSet synthetic_set_of(const std::vector<SynthRow>& layout, const SourceImages& sources,
                              const std::vector<DemoBinding>& bindings);

// The made-up source image the recipe names ("arm9", "ov001", ...).
const std::vector<u8>& synthetic_source(const std::string& source);

// Assembles a blob from recipe rows as the first run does: a zeroed buffer of
// `size`, each row copied from its source as far as the source reaches.
std::vector<u8> assemble_blob(u64 size, const std::vector<SynthRow>& rows);
std::vector<u8> assemble_blob(u64 size, const std::vector<SynthRow>& rows, const SourceImages& sources);

// Manifest text from its parts and symbols, rows in the given order.
std::string format_manifest(const std::string& digest, u64 size, const std::vector<SynthPart>& parts,
                            const std::vector<SynthSym>& syms, const char* line_end = "\r\n");

// Splits a table into its lines (without line ends) and joins them again.
std::vector<std::string> table_lines(const std::string& text);
std::string join_lines(const std::vector<std::string>& lines, const char* line_end = "\r\n");

std::string digest_of(const u8* data, std::size_t size);
inline std::string digest_of(const std::vector<u8>& bytes) { return digest_of(bytes.data(), bytes.size()); }
