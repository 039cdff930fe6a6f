// Builds small synthetic cartridges on disk: the catalogue tables under
// build/assets/ and the extracted files (the formats in cart_formats.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/run_vornax.h"

struct CartFile {
    std::string path;  // relative to extracted/qvd/files/
    Bytes bytes;
};

// A cartridge laid out at fixed offsets above the secure area: the ARM9 overlay
// table at 0x8000, FNT at 0x9000, FAT at 0xA000, files from 0xC000 on 512-byte
// boundaries with gaps between them.
struct FixtureCart {
    std::vector<CartFile> files;  // by file id after build()
    std::vector<std::pair<unsigned, unsigned>> spans;  // FAT span per id
    Bytes fnt, fat, ovt9;
    std::vector<std::uint16_t> handles;  // file id per handle
    bool write_ovt7 = true;
    static constexpr std::uint32_t kFnt = 0x9000, kFat = 0xA000, kOvt9 = 0x8000;

    // Lays the files out (in FNT id order) and writes everything under `root`.
    void build(const std::vector<CartFile>& in);
    void write(const TempDir& root) const;
    const CartFile* by_path(const std::string& path) const;
    unsigned id_of(const std::string& path) const;
};

// The standard fixture: BUILDTIME, a raw file, an LZ77 file, a nested file, the
// first shared archive (six members, one of them LZ77) and, last, an 8-byte file
// too small to load whole. Handles 1 to 3 name a.bin, b.lz and the small file;
// handle 0 names nothing.
FixtureCart standard_cart();
// The members of the standard archive.
std::vector<Bytes> standard_members();
