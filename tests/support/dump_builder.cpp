/*
 * Builds small synthetic cartridge images in memory, together with the recipe, manifest and
 * expected blob that belong to them. A DumpSpec goes in; FileTree numbers its folders and files,
 * blz_encode shrinks the parts marked as compressed, and build_dump lays everything out and writes
 * the header words once the offsets are known. The expected blob is cut from the plain images in
 * the spec, so it does not depend on the encoder. Image contents come from a seeded generator, so
 * each run yields the same bytes.
 */
#include "tests/support/dump_builder.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>

#include "hosting/romdata/sha256.h"

namespace {

constexpr u32 kHandleTable = 0x020BD4B8;
constexpr u32 kHandles = 2058;

// A folder while the tree is being built. Children are held by unique_ptr so that a Dir keeps its
// address when its parent's vector grows; FileTree's order and queue hold raw pointers to them.
struct Dir {
    std::string name;
    std::vector<std::pair<std::string, std::size_t>> files;  // name, index in spec.files
    std::vector<std::unique_ptr<Dir>> dirs;
    u32 id = 0;
    u32 parent = 0;
    u32 first_file = 0;

    // Finds the subfolder by exact name or adds it at the end, so siblings keep the order in which
    // the path list first mentions them. That order decides their ids.
    Dir* child(const std::string& n) {
        for (auto& d : dirs)
            if (d->name == n) return d.get();
        dirs.push_back(std::make_unique<Dir>());
        dirs.back()->name = n;
        return dirs.back().get();
    }
};

// The folder tree of a file list, numbered breadth first from the root; the
// overlay files take the first ids (they have no names), then each folder's
// files in turn.
struct FileTree {
    Dir root;
    // Indexed by folder id. The first entry points at this object's own root, so a FileTree has to
    // stay where it was constructed for as long as order is used.
    std::vector<Dir*> order;
    std::vector<u32> file_id;  // by index in the list
    u32 file_count = 0;

    FileTree(const std::vector<std::string>& paths, u32 overlay_files) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            Dir* d = &root;
            const std::string& path = paths[i];
            std::size_t start = 0, slash;
            // Each pass takes one folder name: "stage/castle/c1.bmd" descends into stage, then
            // castle, and leaves "c1.bmd" as the file name. A path without a slash lands in the
            // root.
            while ((slash = path.find('/', start)) != std::string::npos) {
                d = d->child(path.substr(start, slash - start));
                start = slash + 1;
            }
            d->files.emplace_back(path.substr(start), i);
        }
        std::deque<Dir*> queue{&root};
        while (!queue.empty()) {
            Dir* d = queue.front();
            queue.pop_front();
            // The id is the position in order, given when the folder leaves the queue. A parent is
            // therefore numbered before its children, and its id is ready to be copied into them.
            d->id = static_cast<u32>(order.size());
            order.push_back(d);
            for (auto& c : d->dirs) {
                c->parent = d->id;
                queue.push_back(c.get());
            }
        }
        u32 next = overlay_files;
        file_id.resize(paths.size());
        for (Dir* d : order) {
            // A folder without files still gets the running number, the same one as the next
            // folder. With the default files and three overlays, the root's files take 3 to 5,
            // data 6, ARCHIVE 7, stage is empty at 8, MG takes 8 and castle 9 to 11.
            d->first_file = next;
            for (auto& [name, index] : d->files) file_id[index] = next++;
        }
        file_count = next;
    }
};

void put16(std::vector<u8>& b, std::size_t at, u16 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}

void append(std::vector<u8>& to, const std::vector<u8>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Deterministic filler. The repetitive form cycles a 12-byte text, shifted by 0 to 2 every 97
// bytes, which gives blz_encode long matches; the other form takes bits 16 to 23 of a generator
// that wraps at 32 bits.
std::vector<u8> pattern(std::size_t n, u32 seed, bool repetitive) {
    std::vector<u8> v(n);
    u32 x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = repetitive ? static_cast<u8>("vornax-data-"[i % 12] + (i / 97 % 3)) : static_cast<u8>(x >> 16);
    }
    return v;
}

}  // namespace

std::string to_string(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

u32 get32(const std::vector<u8>& b, std::size_t at) {
    // Only the top byte needs the cast: the others stay within int after promotion, while a byte
    // of 0x80 or more shifted by 24 would reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

std::vector<u8> blz_encode(const std::vector<u8>& plain, std::size_t prefix) {
    // The decoder fills its output from the top down and reads its stream from
    // the end: in reversed order this is an ordinary LZ stream.
    std::vector<u8> r(plain.rbegin(), plain.rend() - static_cast<std::ptrdiff_t>(prefix));
    std::vector<u8> s;
    std::size_t n = 0;
    while (n < r.size()) {
        // Kept as an index, not a pointer, because the pushes below can reallocate s. One flag
        // byte covers up to eight items, highest bit first, and a set bit marks a match.
        std::size_t flag_at = s.size();
        s.push_back(0);
        for (int bit = 0; bit < 8 && n < r.size(); ++bit) {
            std::size_t best_len = 0, best_d = 0;
            // Distances run from 3 to 4098 because distance minus 3 is stored in 12 bits. A match
            // may run past n into bytes it produces itself, which is how short repeating patterns
            // reach the full length of 18.
            for (std::size_t d = 3; d <= std::min<std::size_t>(n, 4098); ++d) {
                std::size_t len = 0;
                while (len < 18 && n + len < r.size() && r[n + len] == r[n + len - d]) ++len;
                // Strictly greater, so among equal lengths the nearest distance is kept.
                if (len > best_len) {
                    best_len = len;
                    best_d = d;
                    if (len == 18) break;  // no longer match can follow
                }
            }
            if (best_len >= 3) {
                s[flag_at] |= static_cast<u8>(0x80 >> bit);
                // Length minus 3 goes in the high four bits, then the 12-bit distance. A match of
                // 5 bytes at distance 12 becomes 0x20 0x09. Shorter matches than 3 are written as
                // literals, as they cannot be expressed here.
                s.push_back(static_cast<u8>((best_len - 3) << 4 | (best_d - 3) >> 8));
                s.push_back(static_cast<u8>((best_d - 3) & 0xFF));
                n += best_len;
            } else {
                s.push_back(r[n++]);
            }
        }
    }
    std::vector<u8> out(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(prefix));
    out.insert(out.end(), s.rbegin(), s.rend());
    // Aligns the whole output, prefix included, to four bytes. The padding counts as part of the
    // footer, so header is between 8 and 11.
    std::size_t pad = (4 - out.size() % 4) % 4;
    out.insert(out.end(), pad, 0xFF);
    const std::size_t header = pad + 8;
    const std::size_t compressed = s.size() + header;
    const std::size_t decoded = plain.size() - prefix;
    // The last word stores how much the data grows on decoding, and this encoder requires that to
    // be positive. Equal sizes and empty input throw too.
    if (decoded <= compressed) throw std::runtime_error("blz_encode: data does not compress");
    out.resize(out.size() + 8);
    // The low 24 bits hold the compressed size with footer and padding, the top byte the footer
    // length. A stream of 101 bytes without prefix gets 3 bytes of padding: footer 11, compressed
    // size 112, and for 300 decoded bytes a growth word of 188.
    put32(out, out.size() - 8, static_cast<u32>(compressed | header << 24));
    put32(out, out.size() - 4, static_cast<u32>(decoded - compressed));
    return out;
}

// The sizes are chosen by case: several are not multiples of four, so build_dump has to pad after
// them, and one file is empty.
DumpSpec default_dump_spec() {
    DumpSpec spec;
    auto file = [&](const std::string& path, std::size_t size, u32 seed) {
        spec.files.push_back({path, to_string(pattern(size, seed, false))});
    };
    file("data/sound_data.sdat", 5000, 1);
    file("ARCHIVE/arc0.narc", 700, 2);
    file("stage/castle/c1.bmd", 333, 3);
    file("stage/castle/c1.kcl", 64, 4);
    file("stage/castle/c1.BCA", 10, 5);
    file("readme", 17, 6);
    file("MG/bg.bin", 1024, 7);
    file("snd.btp", 3, 8);
    file("empty.dat", 0, 9);

    // Overlay 0: the handle table at its fixed console address, then the
    // paths it points at; handle h names file h modulo the file count.
    DumpOverlay ov0{0, 0x020BD000, {}, true};
    // 0x020BD4B8 - 0x020BD000 = 0x4B8, or 1208, the source offset that the default recipe row for
    // ov000 uses. Moving the overlay's load address means changing that row as well.
    const std::size_t table = kHandleTable - ov0.ram;
    const std::size_t strings = table + kHandles * 4 + 0x20;
    ov0.image.assign(strings, 0);
    std::vector<u32> at;
    for (const DumpFile& f : spec.files) {
        at.push_back(ov0.ram + static_cast<u32>(ov0.image.size()));
        ov0.image.insert(ov0.image.end(), f.path.begin(), f.path.end());
        ov0.image.push_back(0);
    }
    // With nine files, handle 2057 gives 2057 % 9 = 5, which is "readme".
    for (u32 h = 0; h < kHandles; ++h) put32(ov0.image, table + h * 4, at[h % at.size()]);
    spec.overlays.push_back(ov0);
    spec.overlays.push_back({1, 0x02100000, pattern(300, 11, false), false});
    spec.overlays.push_back({2, 0x02110000, pattern(2000, 12, true), true});
    spec.arm9 = pattern(1000, 13, true);
    return spec;
}

// Uses the same FileTree as build_dump, so the two numberings cannot drift apart.
std::vector<u32> dump_file_ids(const std::vector<std::string>& paths, u32 overlay_files) {
    return FileTree(paths, overlay_files).file_id;
}

BuiltDump build_dump(const DumpSpec& spec) {
    BuiltDump out;

    const u32 overlay_files = static_cast<u32>(spec.overlays.size());
    std::vector<std::string> paths;
    for (const DumpFile& f : spec.files) paths.push_back(f.path);
    FileTree tree(paths, overlay_files);
    const std::vector<Dir*>& order = tree.order;
    const std::vector<u32>& file_id = tree.file_id;
    const u32 file_count = tree.file_count;

    std::vector<u8> fnt(order.size() * 8, 0);
    for (Dir* d : order) {
        // The current end of fnt is where this folder's name list will start. Going through order
        // by id keeps the lists in the same sequence as the 8-byte entries at the front.
        put32(fnt, d->id * 8, static_cast<u32>(fnt.size()));
        put16(fnt, d->id * 8 + 4, static_cast<u16>(d->first_file));
        // The root has no parent, so its field holds the number of folders instead. Others hold
        // 0xF000 plus the parent's id: castle, under stage (3), gets 0xF003.
        put16(fnt, d->id * 8 + 6, d->id == 0 ? static_cast<u16>(order.size()) : static_cast<u16>(0xF000 | d->parent));
        // File ids are not written in the list; they follow from first_file and position. The
        // entries must therefore stay in the order in which FileTree numbered them.
        for (auto& [name, index] : d->files) {
            fnt.push_back(static_cast<u8>(name.size()));
            fnt.insert(fnt.end(), name.begin(), name.end());
        }
        for (auto& c : d->dirs) {
            // The top bit of the length byte tells a folder from a file, which leaves seven bits
            // for the length. "castle" gives 0x86, then the name and its 16-bit id 0xF005. A zero
            // length ends the list.
            fnt.push_back(static_cast<u8>(0x80 | c->name.size()));
            fnt.insert(fnt.end(), c->name.begin(), c->name.end());
            fnt.push_back(0);
            fnt.push_back(0);
            put16(fnt, fnt.size() - 2, static_cast<u16>(0xF000 | c->id));
        }
        fnt.push_back(0);
    }

    // The bytes each file id holds in the dump.
    std::vector<std::vector<u8>> stored(file_count);
    for (u32 i = 0; i < overlay_files; ++i) {
        const DumpOverlay& ov = spec.overlays[i];
        // Overlay files are indexed by position in spec.overlays, not by ov.id, and the overlay
        // table below writes the same index as the file id.
        stored[i] = ov.compressed ? blz_encode(ov.image) : ov.image;
    }
    for (std::size_t i = 0; i < spec.files.size(); ++i)
        stored[file_id[i]].assign(spec.files[i].bytes.begin(), spec.files[i].bytes.end());
    std::vector<u8> arm9 = spec.arm9_compressed ? blz_encode(spec.arm9, 16) : spec.arm9;

    std::vector<u8>& rom = out.rom;
    rom.assign(0x4000, 0);
    // Title and code are cut to their 12-byte and 4-byte fields; shorter ones leave zeros behind
    // them.
    std::copy(spec.title.begin(), spec.title.begin() + std::min<std::size_t>(spec.title.size(), 12), rom.begin());
    std::copy(spec.code.begin(), spec.code.begin() + std::min<std::size_t>(spec.code.size(), 4), rom.begin() + 0x0C);
    put32(rom, 0x20, static_cast<u32>(rom.size()));
    put32(rom, 0x2C, static_cast<u32>(arm9.size()));
    append(rom, arm9);
    while (rom.size() % 4) rom.push_back(0);

    out.fnt_offset = static_cast<u32>(rom.size());
    out.fnt_size = static_cast<u32>(fnt.size());
    append(rom, fnt);
    while (rom.size() % 4) rom.push_back(0);
    out.fat_offset = static_cast<u32>(rom.size());
    out.fat_size = file_count * 8;
    // Reserved now and filled in later, since the file offsets are known only as the files are
    // appended.
    rom.resize(rom.size() + out.fat_size);
    out.ovt9_offset = static_cast<u32>(rom.size());
    out.ovt9_size = overlay_files * 32;
    rom.resize(rom.size() + out.ovt9_size);
    for (u32 i = 0; i < overlay_files; ++i) {
        const DumpOverlay& ov = spec.overlays[i];
        const std::size_t e = out.ovt9_offset + i * 32;
        put32(rom, e, ov.id);
        put32(rom, e + 4, ov.ram);
        put32(rom, e + 8, static_cast<u32>(ov.image.size()));
        put32(rom, e + 24, i);
        // The stored size is kept to 24 bits so that it cannot spill into bit 24, which marks a
        // compressed overlay.
        put32(rom, e + 28, (static_cast<u32>(stored[i].size()) & 0xFFFFFF) | (ov.compressed ? 1u << 24 : 0));
    }
    u32 ovt7_offset = 0, ovt7_size = 0;
    if (spec.arm7_table) {
        ovt7_offset = static_cast<u32>(rom.size());
        ovt7_size = 32;
        rom.resize(rom.size() + 32, 0x77);
    }
    for (u32 id = 0; id < file_count; ++id) {
        put32(rom, out.fat_offset + id * 8, static_cast<u32>(rom.size()));
        append(rom, stored[id]);
        // The end is exclusive and taken before the padding, so the 0xFF bytes belong to no file.
        // An empty file has equal start and end.
        put32(rom, out.fat_offset + id * 8 + 4, static_cast<u32>(rom.size()));
        while (rom.size() % 4) rom.push_back(0xFF);
    }
    put32(rom, 0x40, out.fnt_offset);
    put32(rom, 0x44, out.fnt_size);
    put32(rom, 0x48, out.fat_offset);
    put32(rom, 0x4C, out.fat_size);
    put32(rom, 0x50, out.ovt9_offset);
    put32(rom, 0x54, out.ovt9_size);
    put32(rom, 0x58, ovt7_offset);
    put32(rom, 0x5C, ovt7_size);
    put32(rom, 0x80, static_cast<u32>(rom.size()));
    for (std::size_t i = 0; i < spec.files.size(); ++i) out.ids[spec.files[i].path] = file_id[i];

    // The recipe rows: the program, overlay 0's handle table, a range that
    // straddles the end of overlay 2, one past the end of overlay 1, and two
    // rows over the same source range.
    std::string body = spec.recipe_body;
    if (body.empty())
        body = "0\t16\tarm9\t0\n"
               "16\t64\tov000\t1208\n"
               "# a comment line\n"
               "\n"
               "80\t40\tov002\t1990\n"
               "120\t8\tov001\t300\n"
               "128\t32\tov002\t100\n"
               "160\t32\tov002\t100\n"
               "192\t50\tarm9\t950\n";
    std::map<std::string, const std::vector<u8>*> images{{"arm9", &spec.arm9}};
    for (const DumpOverlay& ov : spec.overlays) {
        char name[16];
        std::snprintf(name, sizeof name, "ov%03u", ov.id);
        // Points at the plain image inside spec, under the name recipe rows use: id 2 becomes
        // "ov002".
        images[name] = &ov.image;
    }
    struct Row {
        u64 offset, size, source_offset;
        std::string source;
    };
    std::vector<Row> rows;
    u64 blob_size = 0;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        std::string line = body.substr(pos, end - pos);
        pos = end == std::string::npos ? body.size() : end + 1;
        if (line.empty() || line[0] == '#') continue;
        Row r;
        char source[32] = "";
        // Only lines with all four fields become rows. Others are ignored here but are still
        // copied into the recipe text below.
        if (std::sscanf(line.c_str(), "%llu\t%llu\t%31s\t%llu", reinterpret_cast<unsigned long long*>(&r.offset),
                        reinterpret_cast<unsigned long long*>(&r.size), source,
                        reinterpret_cast<unsigned long long*>(&r.source_offset)) == 4) {
            r.source = source;
            rows.push_back(r);
            // The blob reaches to the farthest row end, 192 + 50 = 242 for the default rows. Gaps
            // between rows stay zero.
            blob_size = std::max(blob_size, r.offset + r.size);
        }
    }
    out.blob.assign(blob_size, 0);
    for (const Row& r : rows) {
        auto it = images.find(r.source);
        // A row with an unknown source still counts towards the blob size, and its bytes stay
        // zero.
        if (it == images.end()) continue;
        const std::vector<u8>& image = *it->second;
        // Bytes past the end of an image stay zero: the row of 40 bytes at 1990 in the 2000-byte
        // ov002 copies 10 and leaves 30 zeros.
        for (u64 i = 0; i < r.size && r.source_offset + i < image.size(); ++i)
            out.blob[r.offset + i] = image[r.source_offset + i];
    }
    out.digest = sha256_hex(out.blob.data(), out.blob.size());
    out.recipe = "# romdata-recipe v1 " + out.digest + " " + std::to_string(blob_size) + "\r\n";
    pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        std::string line = body.substr(pos, end - pos);
        pos = end == std::string::npos ? body.size() : end + 1;
        Row r{};
        char source[32] = "";
        // A second pass over the body, because row digests need the finished blob. Each valid row
        // gains its own digest as a fifth field; comments, blank lines and malformed rows pass
        // through unchanged except for the CRLF ending.
        if (!line.empty() && line[0] != '#' &&
            std::sscanf(line.c_str(), "%llu\t%llu\t%31s\t%llu", reinterpret_cast<unsigned long long*>(&r.offset),
                        reinterpret_cast<unsigned long long*>(&r.size), source,
                        reinterpret_cast<unsigned long long*>(&r.source_offset)) == 4 &&
            r.offset + r.size <= out.blob.size())
            line += "\t" + sha256_hex(out.blob.data() + r.offset, r.size);
        out.recipe += line + "\r\n";
    }
    // A single part covers the whole blob, so its digest equals the one in the header line.
    out.manifest = "# romdata-manifest v1 " + out.digest + " " + std::to_string(blob_size) + "\r\n" +
                   "part\tromdata\t0\t" + std::to_string(blob_size) + "\t" + out.digest + "\r\n";
    return out;
}
