/*
 * Lays a list of files out as a cartridge in memory, then writes it as the tables and extracted
 * files a mount reads. build comes first, because write and both lookups use the file list it puts
 * in id order. Handles are filled between build and write, since a file's id is known only once
 * the name table exists.
 */
#include "tests/support/cartridge_fixture.h"

#include <cstdio>

// Replaces the files, spans and tables of an earlier build but leaves `handles` alone, so these
// need setting again if the ids change.
void FixtureCart::build(const std::vector<CartFile>& in) {
    std::vector<std::string> paths, order;
    for (const CartFile& f : in) paths.push_back(f.path);
    fnt = build_fnt(paths, &order);
    files.clear();
    spans.clear();
    fat.clear();
    std::uint32_t at = 0xC000;
    for (const std::string& path : order) {
        for (const CartFile& f : in) {
            // Paths must be distinct: ids are positions in `files`, and a path given twice would
            // match twice for each of its entries.
            if (f.path != path) continue;
            files.push_back(f);
            spans.emplace_back(at, at + unsigned(f.bytes.size()));
            put32(fat, fat.size(), at);
            put32(fat, fat.size(), at + std::uint32_t(f.bytes.size()));
            // A 40-byte file at 0xC000 ends at 0xC028, and the next one starts at 0xC400.
            at = (at + std::uint32_t(f.bytes.size()) + 0x200 + 511) & ~511u;  // leaves a gap
        }
    }
    ovt9 = pattern_bytes(64, 99);
}

// The pointer goes into `files` and is good only until that vector changes.
const CartFile* FixtureCart::by_path(const std::string& path) const {
    for (const CartFile& f : files) {
        if (f.path == path) return &f;
    }
    return nullptr;
}

unsigned FixtureCart::id_of(const std::string& path) const {
    for (unsigned i = 0; i < files.size(); ++i) {
        if (files[i].path == path) return i;
    }
    // A missing path gives all ones, which becomes 0xFFFF when cast to a 16-bit handle.
    return ~0u;
}

void FixtureCart::write(const TempDir& root) const {
    // Built from iterators, so zero bytes in the data do not end the string.
    auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    std::string list = "file_id\thex_id\tpath\tkind\tsize\n";
    char line[512];
    for (unsigned i = 0; i < files.size(); ++i) {
        std::snprintf(line, sizeof line, "%u\t0x%04x\t%s\tdata\t%zu\n", i, i, files[i].path.c_str(),
                      files[i].bytes.size());
        list += line;
        root.write("extracted/qvd/files/" + files[i].path, text(files[i].bytes));
    }
    root.write("build/assets/files.tsv", list);
    std::string h = "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n";
    for (unsigned i = 0; i < handles.size(); ++i) {
        std::snprintf(line, sizeof line, "%u\t0x%04x\t%u\t0x%04x\t-\tdata\t0\n", i, i, handles[i], handles[i]);
        h += line;
    }
    root.write("build/assets/handles.tsv", h);
    std::snprintf(line, sizeof line,
                  "key\tvalue\nfnt_offset\t%u\nfnt_size\t%zu\nfat_offset\t%u\nfat_size\t%zu\novt9_offset\t%u\n"
                  "ovt9_size\t%zu\n",
                  kFnt, fnt.size(), kFat, fat.size(), kOvt9, ovt9.size());
    std::string tsv = line;
    // With the flag off both keys are absent, which differs from a table of size zero.
    if (write_ovt7) tsv += "ovt7_offset\t0\novt7_size\t0\n";
    root.write("build/assets/orvelfs.tsv", tsv);
    root.write("build/assets/orvelfs_fnt.bin", text(fnt));
    root.write("build/assets/orvelfs_fat.bin", text(fat));
    root.write("build/assets/orvelfs_ovt9.bin", text(ovt9));
}

std::vector<Bytes> standard_members() {
    std::vector<Bytes> members;
    for (unsigned i = 0; i < 6; ++i) members.push_back(pattern_bytes(40 + 13 * i, 200 + i));
    Bytes repetitive(300);
    for (std::size_t i = 0; i < repetitive.size(); ++i) repetitive[i] = std::uint8_t("member five "[i % 12]);
    // The 12-byte phrase packs well: 12 literals, then 16 references of 18 bytes each, make 56
    // bytes with the tag, header and flags.
    members[5] = lz77_tagged(repetitive);
    return members;
}

FixtureCart standard_cart() {
    Bytes buildtime;
    const char* stamp = "2009-02-13 23:31:30 build of the fixture";  // 40 bytes
    buildtime.assign(stamp, stamp + 40);
    Bytes text(1500);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = std::uint8_t("the quick brown fox "[i % 20]);
    std::vector<std::string> names;
    for (unsigned i = 0; i < 6; ++i) names.push_back("m/f" + std::to_string(i) + ".bin");
    FixtureCart cart;
    cart.build({
        {"BUILDTIME", buildtime},
        {"data/a.bin", pattern_bytes(700, 1)},
        {"data/b.lz", lz77_tagged(text)},
        {"data/sub/c.bin", pattern_bytes(1100, 3)},
        {"ARCHIVE/arc0.narc", build_narc(standard_members(), names)},
        {"small/tiny.bin", Bytes{'L', 'Z', '7', '7', 0x10, 4, 0, 0}},
    });
    // Looked up after build because folders are numbered by first appearance; here the handles
    // come out as 0, 1, 2 and 5.
    cart.handles = {0, std::uint16_t(cart.id_of("data/a.bin")), std::uint16_t(cart.id_of("data/b.lz")),
                    std::uint16_t(cart.id_of("small/tiny.bin"))};
    return cart;
}
