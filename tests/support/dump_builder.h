// Synthetic cartridge dumps for the extraction tests: a header, a file name
// table with folders, an allocation table, an overlay table (overlay 0 holds
// the asset-handle table and is stored compressed), a few files, and a matching
// recipe and manifest. The builder knows every plain image, so the expected
// romdata blob is computed without the extractor's decoder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "tests/support/cart_formats.h"

// Back-to-front compression of `plain` keeping its first `prefix` bytes plain.
// Greedy matching over the reversed data; the result decodes to `plain`.
std::vector<u8> blz_encode(const std::vector<u8>& plain, std::size_t prefix = 0);

struct DumpFile {
    std::string path;  // with "/" between folders
    std::string bytes;
};

struct DumpOverlay {
    u32 id;
    u32 ram;
    std::vector<u8> image;  // the plain image
    bool compressed;
};

struct DumpSpec {
    std::string title = "V.VORNAX.QV";
    std::string code = "AZQP";
    std::vector<DumpFile> files;
    std::vector<DumpOverlay> overlays;  // overlays[0] is overlay 0
    std::vector<u8> arm9;               // the plain program image
    bool arm9_compressed = true;
    bool arm7_table = false;            // a 32-byte ARM7 overlay table
    std::string recipe_body;            // rows after the header; empty: the default rows
};

struct BuiltDump {
    std::vector<u8> rom;
    std::string recipe;
    std::string manifest;
    std::vector<u8> blob;        // what romdata.bin must hold
    std::string digest;          // its SHA-256 in lower-case hex
    std::map<std::string, u32> ids;  // file path -> file id
    // Header words, for tests that damage them.
    u32 fnt_offset, fnt_size, fat_offset, fat_size, ovt9_offset, ovt9_size;
};

// The files, overlays and program every test starts from: named files in the
// root and in nested folders (one of them data/sound_data.sdat), overlay 0 with
// the handle table (compressed), overlay 1 (plain) and overlay 2 (compressed).
DumpSpec default_dump_spec();

BuiltDump build_dump(const DumpSpec& spec);

// The file id each path of a dump's file list gets (by index in the list),
// with `overlay_files` overlay files first, as build_dump numbers them.
std::vector<u32> dump_file_ids(const std::vector<std::string>& paths, u32 overlay_files);

std::string to_string(const std::vector<u8>& bytes);
u32 get32(const std::vector<u8>& bytes, std::size_t at);
