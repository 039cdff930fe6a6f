/*
 * Serialises folders, archives and compressed data into byte vectors, storing wider fields low
 * byte first whatever the host's order. Each builder makes its parts first and fills in sizes and
 * offsets once they are known. build_narc takes its name table from build_fnt and wraps it, the
 * spans and the images as three chunks behind a 16-byte header, while lz77_tagged only prefixes
 * what lz77_compress returns.
 */
#include "tests/support/cart_formats.h"

#include <cstring>
#include <map>

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
    // Growth fills with zeros and nothing shrinks, so passing the current size as `at` appends a
    // word.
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
        // Takes bits 16 to 23 because the lowest bits of such a generator repeat after very few
        // steps. The same size and seed give the same bytes.
        out[i] = std::uint8_t(x >> 16);
    }
    return out;
}

// A first pass builds the folder tree, a second emits it, giving ids as it goes. The ids can
// therefore differ from the input order: for "b/x" and "a", the root's own file "a" gets id 0 and
// "b/x" gets id 1.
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
            // The key is the whole path so far with its slash, which keeps folders of one name
            // under different parents apart.
            prefix += name + "/";
            auto it = by_path.find(prefix);
            if (it == by_path.end()) {
                dirs.push_back({name, dir, {}, {}});
                // Folders are held by index because push_back may move the vector's elements.
                int index = int(dirs.size() - 1);
                dirs[dir].subdirs.push_back(index);
                it = by_path.emplace(prefix, index).first;
            }
            dir = it->second;
        }
        dirs[dir].files.push_back(path);
    }
    // The 8-byte entries are reserved up front, since the offsets written into them count from the
    // start of this table.
    Bytes table(dirs.size() * 8);
    unsigned next_id = 0;
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        put32(table, d * 8, std::uint32_t(table.size()));
        table[d * 8 + 4] = std::uint8_t(next_id);
        table[d * 8 + 5] = std::uint8_t(next_id >> 8);
        // The root has no parent and stores the folder count here; with a single subfolder it
        // holds 2, and the subfolder holds 0xF000.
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
            // The high bit tells a folder from a file and a zero byte ends the list, so names must
            // be 1 to 127 bytes long.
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
        // The end is taken before the next member's padding: members of 5 and 3 bytes get the
        // spans 0 to 5 and 8 to 11.
        put32(pairs, at + 4, std::uint32_t(images.size()));
    }
    // The id order is dropped here, so `names` must already be in directory order for name i to
    // belong to member i.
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
    // A chunk's size includes its own header: two members give 12 + 16 = 28.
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
    // The length has three bytes, so the input must stay below 16 MiB.
    Bytes out{0x10, std::uint8_t(data.size()), std::uint8_t(data.size() >> 8), std::uint8_t(data.size() >> 16)};
    std::size_t i = 0;
    while (i < data.size()) {
        // Kept as an index, as `out` may reallocate before the flag's bits are set.
        std::size_t flag_at = out.size();
        out.push_back(0);
        for (int bit = 7; bit >= 0 && i < data.size(); --bit) {
            std::size_t best_len = 0, best_dist = 0;
            // The limits follow from the reference's two bytes: 12 bits hold the distance less
            // one, 4 bits the length less three.
            const std::size_t window = i < 4096 ? i : 4096;
            const std::size_t most = data.size() - i < 18 ? data.size() - i : 18;
            const std::uint8_t* at = data.data() + i;
            // The nearest of the longest matches; none is longer than `most`.
            for (std::size_t dist = 1; dist <= window && best_len < most; ++dist) {
                // A match may run past `at` into the bytes it is producing. Eight equal bytes
                // become one literal and a reference of distance 1 and length 7, stored as 0x40
                // 0x00 under the flag byte 0x40.
                const std::uint8_t* from = at - dist;
                std::size_t len = 0;
                while (len < most && at[len] == from[len]) ++len;
                if (len > best_len) {
                    best_len = len;
                    best_dist = dist;
                }
            }
            // A reference costs two bytes, so a shorter match would save nothing.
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
