#include "tests/support/cartridge_fixture.h"

#include <cstdio>
#include <cstring>
#include <map>

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
    if (out.size() < at + 4) out.resize(at + 4);
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(value >> (8 * i));
}

static void push16(Bytes& out, unsigned value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

Bytes pattern_bytes(std::size_t size, unsigned seed) {
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = std::uint8_t(x >> 16);
    }
    return out;
}

Bytes build_fnt(const std::vector<std::string>& paths, std::vector<std::string>* ids) {
    struct Dir {
        std::string name;
        int parent;
        std::vector<std::string> files;  // full paths
        std::vector<int> subdirs;
    };
    std::vector<Dir> dirs{{"", 0, {}, {}}};
    std::map<std::string, int> by_path{{"", 0}};
    for (const std::string& path : paths) {
        int dir = 0;
        std::string prefix;
        std::size_t start = 0;
        for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
            std::string name = path.substr(start, slash - start);
            prefix += name + "/";
            auto it = by_path.find(prefix);
            if (it == by_path.end()) {
                dirs.push_back({name, dir, {}, {}});
                int index = int(dirs.size() - 1);
                dirs[dir].subdirs.push_back(index);
                it = by_path.emplace(prefix, index).first;
            }
            dir = it->second;
        }
        dirs[dir].files.push_back(path);
    }
    Bytes table(dirs.size() * 8);
    unsigned next_id = 0;
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        put32(table, d * 8, std::uint32_t(table.size()));
        table[d * 8 + 4] = std::uint8_t(next_id);
        table[d * 8 + 5] = std::uint8_t(next_id >> 8);
        unsigned parent = d == 0 ? unsigned(dirs.size()) : 0xF000u | unsigned(dirs[d].parent);
        table[d * 8 + 6] = std::uint8_t(parent);
        table[d * 8 + 7] = std::uint8_t(parent >> 8);
        for (const std::string& file : dirs[d].files) {
            std::string name = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
            table.push_back(std::uint8_t(name.size()));
            table.insert(table.end(), name.begin(), name.end());
            if (ids) ids->push_back(file);
            ++next_id;
        }
        for (int sub : dirs[d].subdirs) {
            table.push_back(std::uint8_t(0x80 | dirs[sub].name.size()));
            table.insert(table.end(), dirs[sub].name.begin(), dirs[sub].name.end());
            push16(table, 0xF000u | unsigned(sub));
        }
        table.push_back(0);
    }
    return table;
}

Bytes build_narc(const std::vector<Bytes>& members, const std::vector<std::string>& names) {
    Bytes images;
    Bytes pairs;
    for (const Bytes& m : members) {
        while (images.size() % 4) images.push_back(0xFF);
        std::size_t at = pairs.size();
        put32(pairs, at, std::uint32_t(images.size()));
        images.insert(images.end(), m.begin(), m.end());
        put32(pairs, at + 4, std::uint32_t(images.size()));
    }
    Bytes fnt = build_fnt(names, nullptr);
    while (fnt.size() % 4) fnt.push_back(0xFF);
    Bytes out(16);
    std::memcpy(out.data(), "NARC", 4);
    out[4] = 0xFE;
    out[5] = 0xFF;
    out[7] = 0x01;  // version 0x0100
    out[12] = 16;
    out[14] = 3;
    Bytes btaf(12);
    std::memcpy(btaf.data(), "BTAF", 4);
    put32(btaf, 4, std::uint32_t(12 + pairs.size()));
    btaf[8] = std::uint8_t(members.size());
    btaf[9] = std::uint8_t(members.size() >> 8);
    btaf.insert(btaf.end(), pairs.begin(), pairs.end());
    Bytes btnf(8);
    std::memcpy(btnf.data(), "BTNF", 4);
    put32(btnf, 4, std::uint32_t(8 + fnt.size()));
    btnf.insert(btnf.end(), fnt.begin(), fnt.end());
    Bytes gmif(8);
    std::memcpy(gmif.data(), "GMIF", 4);
    put32(gmif, 4, std::uint32_t(8 + images.size()));
    gmif.insert(gmif.end(), images.begin(), images.end());
    out.insert(out.end(), btaf.begin(), btaf.end());
    out.insert(out.end(), btnf.begin(), btnf.end());
    out.insert(out.end(), gmif.begin(), gmif.end());
    put32(out, 8, std::uint32_t(out.size()));
    return out;
}

Bytes lz77_compress(const Bytes& data) {
    Bytes out{0x10, std::uint8_t(data.size()), std::uint8_t(data.size() >> 8), std::uint8_t(data.size() >> 16)};
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t flag_at = out.size();
        out.push_back(0);
        for (int bit = 7; bit >= 0 && i < data.size(); --bit) {
            std::size_t best_len = 0, best_dist = 0;
            std::size_t window = i < 4096 ? i : 4096;
            for (std::size_t dist = 1; dist <= window; ++dist) {
                std::size_t len = 0;
                while (len < 18 && i + len < data.size() && data[i + len] == data[i + len - dist]) ++len;
                if (len > best_len) {
                    best_len = len;
                    best_dist = dist;
                }
            }
            if (best_len >= 3) {
                out[flag_at] |= std::uint8_t(1u << bit);
                out.push_back(std::uint8_t(((best_len - 3) << 4) | ((best_dist - 1) >> 8)));
                out.push_back(std::uint8_t(best_dist - 1));
                i += best_len;
            } else {
                out.push_back(data[i++]);
            }
        }
    }
    return out;
}

Bytes lz77_tagged(const Bytes& data) {
    Bytes out{'L', 'Z', '7', '7'};
    Bytes stream = lz77_compress(data);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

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
            if (f.path != path) continue;
            files.push_back(f);
            spans.emplace_back(at, at + unsigned(f.bytes.size()));
            put32(fat, fat.size(), at);
            put32(fat, fat.size(), at + std::uint32_t(f.bytes.size()));
            at = (at + std::uint32_t(f.bytes.size()) + 0x200 + 511) & ~511u;  // leaves a gap
        }
    }
    ovt9 = pattern_bytes(64, 99);
}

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
    return ~0u;
}

void FixtureCart::write(const TempDir& root) const {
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
    cart.handles = {0, std::uint16_t(cart.id_of("data/a.bin")), std::uint16_t(cart.id_of("data/b.lz")),
                    std::uint16_t(cart.id_of("small/tiny.bin"))};
    return cart;
}
