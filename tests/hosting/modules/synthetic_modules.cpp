#include "tests/hosting/modules/synthetic_modules.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include "hosting/modules/level_overlay.h"
#include "hosting/romdata/sha256.h"

namespace {

u8 pattern(u64 seed, u64 k) {
    u64 x = k * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull + 7;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return u8(x);
}

std::string ov(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "ov%03d", n);
    return b;
}

std::string hex8(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// The made-up load addresses and image sizes of the modules that are not level
// overlays.
struct Module {
    int number;
    u32 load;
    u64 size;
};
constexpr Module kModules[] = {
    {0, 0x020b3000, 0x400},  {1, 0x020ab000, 0x1000}, {2, 0x0210a000, 0x5000}, {3, 0x020b1000, 0x1000},
    {78, 0x02120000, 0x200}, {85, 0x0212f000, 0x2000}, {91, 0x02140000, 0x100},
};

u32 load_of(int module) {
    for (const Module& m : kModules)
        if (m.number == module) return m.load;
    return kLevelOverlayBase;
}

struct Row {
    const char* name;
    u64 size;
    u32 address;
};

// The rows of each module part, in part order.
const std::map<int, std::vector<Row>>& module_rows() {
    static const std::map<int, std::vector<Row>> rows = {
        // Overlay 0: a data row and a gap row, with a pointer from one into the other.
        {0, {{"data_ov000_020b3000", 64, 0x020b3000}, {"port_ov000_gap_020b3040", 200, 0x020b3040}}},
        // The pack base is not the first row; a 512-byte gap covers four pack
        // symbols and a 40-byte gap.
        {1,
         {{"data_ov001_020ab900", 16, 0x020ab900},
          {"data_ov001_020ab500", 32, 0x020ab500},
          {"data_ov001_020ab600", 8, 0x020ab600},
          {"data_ov001_020ab608", 8, 0x020ab608},
          {"data_ov001_020ab640", 16, 0x020ab640},
          {"data_ov001_020ab700", 16, 0x020ab700},
          {"port_ov001_gap_020ab620", 40, 0x020ab620},
          {"port_ov001_gap_020ab600", 512, 0x020ab600}}},
        // The common module: a 74-byte first row, type information split over
        // rows, a profile with a virtual-table header, named rows inside a gap
        // and inside a larger table, and a named row inside a longer gap.
        {2,
         {{"data_ov002_0210a000", 74, 0x0210a000},
          {"data_ov002_0210a050", 16, 0x0210a050},
          {"_ZTI12daObjShell_c", 8, 0x0210a060},
          {"_ZTS12daObjShell_c", 16, 0x0210a070},
          {"g_profile_OBJ_SHELL", 36, 0x0210a080},
          {"_ZN3OAM4TIMEE", 24, 0x0210a0b0},
          {"data_ov002_0210b470", 16, 0x0210b470},
          {"data_ov002_0210b480", 32, 0x0210b480},
          {"data_ov002_0210b4a0", 8, 0x0210b4a0},
          {"data_ov002_0210c000", 64, 0x0210c000},
          {"data_ov002_0210c010", 8, 0x0210c010},
          {"data_ov002_0210e7c0", 16, 0x0210e7c0},
          {"port_ov002_gap_0210b470", 2072, 0x0210b470},
          {"port_ov002_gap_0210e7b8", 24, 0x0210e7b8}}},
        // A 1-byte symbol and a 427-byte one at an odd address; type information
        // and a data row holding a virtual-table header.
        {3,
         {{"data_ov003_020b1000", 4, 0x020b1000},
          {"data_ov003_020b1180", 1, 0x020b1180},
          {"data_ov003_020b1181", 427, 0x020b1181},
          {"_ZTI10dScTitle_c", 12, 0x020b1600},
          {"_ZTS10dScTitle_c", 13, 0x020b1610},
          {"data_ov003_020b1634", 28, 0x020b1634}}},
        // The castle grounds: its four class profiles first, the pack base as
        // row 11, gap runs below the base, over fillers and over one another.
        {9,
         {{"g_profile_OBJ_CASTLE_A", 28, 0x021138fc},
          {"g_profile_OBJ_CASTLE_B", 28, 0x02113918},
          {"g_profile_OBJ_CASTLE_C", 28, 0x02113934},
          {"g_profile_OBJ_CASTLE_D", 28, 0x02113950},
          {"data_ov009_02112bc4", 24, 0x02112bc4},
          {"data_ov009_02112bdc", 96, 0x02112bdc},
          {"data_ov009_02112458", 20, 0x02112458},
          {"data_ov009_0211246c", 16, 0x0211246c},
          {"data_ov009_0211247c", 12, 0x0211247c},
          {"data_ov009_02112488", 12, 0x02112488},
          {"data_ov009_021122ec", 364, 0x021122ec},
          {"data_ov009_021133d4", 1320, 0x021133d4},
          {"data_ov009_02112c3c", 400, 0x02112c3c},
          {"data_ov009_02112e14", 520, 0x02112e14},
          {"data_ov009_02113214", 448, 0x02113214},
          {"port_ov009_gap_02112228", 56, 0x02112228},
          {"port_ov009_gap_0211222c", 40, 0x0211222c},
          {"port_ov009_gap_0211301c", 504, 0x0211301c},
          {"port_ov009_gap_02112dcc", 72, 0x02112dcc},
          {"port_ov009_gap_02112b74", 40, 0x02112b74},
          {"port_ov009_gap_02112b6c", 144, 0x02112b6c},
          {"port_ov009_gap_02112b60", 32, 0x02112b60}}},
        // No filler, no gap, cartridge order: the pack is the part.
        {12,
         {{"data_ov012_02111a00", 16, 0x02111a00},
          {"data_ov012_02111a10", 8, 0x02111a10},
          {"data_ov012_02111a18", 12, 0x02111a18},
          {"data_ov012_02111a24", 4, 0x02111a24},
          {"data_ov012_02111a28", 24, 0x02111a28}}},
        // Two 24-byte gaps, the higher first, sharing 12 bytes; the lower one is
        // exactly a filler, the higher one runs into a pack symbol.
        {16,
         {{"data_ov016_02113048", 8, 0x02113048},
          {"data_ov016_02113000", 32, 0x02113000},
          {"data_ov016_02113038", 16, 0x02113038},
          {"port_ov016_gap_0211302c", 24, 0x0211302c},
          {"port_ov016_gap_02113020", 24, 0x02113020}}},
        // One 24-byte symbol in the tail, all zero: the whole pack.
        {44, {{"data_ov044_02111688", 24, 0x02111688}}},
        // Three symbols in a 96-byte pack with an 8-byte filler after the first.
        {46,
         {{"data_ov046_02111240", 32, 0x02111240},
          {"data_ov046_02111268", 16, 0x02111268},
          {"data_ov046_02111278", 40, 0x02111278}}},
        // A module's only type-information record.
        {78,
         {{"data_ov078_02120000", 32, 0x02120000},
          {"_ZTI10daSample_c", 8, 0x02120020},
          {"_ZTS10daSample_c", 13, 0x02120028},
          {"data_ov078_02120040", 16, 0x02120040}}},
        // Sizes and addresses that are not multiples of 4.
        {85,
         {{"data_ov085_0212f000", 16, 0x0212f000},
          {"data_ov085_0212ffff", 61, 0x0212ffff},
          {"data_ov085_0213003c", 4, 0x0213003c},
          {"data_ov085_0213020b", 7, 0x0213020b},
          {"data_ov085_02130212", 66, 0x02130212},
          {"data_ov085_02130254", 4, 0x02130254}}},
        // A class table that another overlay's image points at.
        {91, {{"data_ov091_02140000", 48, 0x02140000}, {"data_ov091_02140030", 8, 0x02140030}}},
    };
    return rows;
}

// Pointer words (module, word address, value, target module). Values that no
// row covers (code, the runtime's tables) are listed as the real tables list
// them: the relinks leave those words alone.
std::vector<ModPointer> make_pointers() {
    return {
        {0, 0x020b3008, 0x020b3050, 0},
        {1, 0x020ab504, 0x020ab640, 1},  // a named row begins there, inside two gaps
        {1, 0x020ab700, 0x020ab620, 1},  // a gap begins there, another reaches further
        {2, 0x0210a000, 0x0210b470, 2},  // a named row and a longer gap begin there
        {2, 0x0210a008, 0x020ab600, 1},  // into ov001: the cross-module relink
        {2, 0x0210a050, 0x0210e7c0, 2},  // a named row inside a gap that reaches further
        {2, 0x0210a064, 0x0210a070, 2},  // the name word of a type-information record
        {2, 0x0210a0a0, 0x0210a060, 2},  // the type-information word of a profile's header
        {2, 0x0210a0b4, 0x0210a050, 2},  // from an OAM table
        {2, 0x0210b484, 0x0210b4a0, 2},  // a word two homes hold
        {2, 0x0210c010, 0x0210c020, 2},  // into a table, from a row named inside it
        {3, 0x020b1000, 0x0210a050, 2},  // into the common module
        {3, 0x020b1600, 0x02090000, 3},  // the runtime's table: never relinked
        {3, 0x020b1604, 0x020b1610, 3},  // the name word
        {3, 0x020b164c, 0x020b1600, 3},  // a virtual-table header in a data row
        {9, 0x0211245c, 0x02112234, 9},  // two gaps cover it: the one that reaches further
        {9, 0x021122f4, 0x021133e4, 9},  // inside a named row
        {9, 0x02112b78, 0x02112dcc, 9},  // one cartridge word in three gap homes
        {9, 0x02112be0, 0x02112b74, 9},  // into three gaps: the one that reaches furthest
        {9, 0x02112e14, 0x0210e7c0, 2},  // into the common module, from a row inside the image
        {9, 0x021138fc, 0x021111c0, 9},  // the profiles' code words
        {9, 0x02113918, 0x021111e0, 9},
        {9, 0x02113934, 0x02111200, 9},
        {9, 0x02113950, 0x02111220, 9},
        {16, 0x0211303c, 0x02113000, 16},  // a word a gap shares with a pack symbol
        {16, 0x02113048, 0x02113038, 16},
        {25, 0x021112a0, 0x02140000, 91},  // the image's words into module 91's class table
        {25, 0x021112a4, 0x02140010, 91},
        {25, 0x021112a8, 0x02140020, 91},
        {78, 0x02120000, 0x02120100, 78},  // code
        {78, 0x02120020, 0x02090000, 78},
        {78, 0x02120024, 0x02120028, 78},  // the module's single relinked word
        {85, 0x0212f004, 0x02130212, 85},
    };
}

// The first pairs of ov009's list as the cartridge has them.
constexpr ModFixup kOv009FirstPairs[] = {{9, 52, 10168}, {9, 124, 10168}, {9, 1732, 10888}, {9, 1736, 10880}};

// The fix-up lists: ov009's first pairs, every pointer word of an overlay into
// its own range, then made-up pairs up to the real list's length, spread over
// the image, some pointing at the first tail byte and into the tail.
std::vector<ModFixup> make_fixups(const std::vector<ModPointer>& pointers) {
    std::vector<ModFixup> all;
    for (const LevelOverlayShape& s : kLevelOverlayShapes) {
        std::map<u32, u32> pairs;
        std::set<u32> reserved;  // words the cross-module relink rewrites
        if (s.module == 9)
            for (const ModFixup& f : kOv009FirstPairs) pairs[f.field] = f.target;
        for (const ModPointer& p : pointers) {
            if (p.module != s.module) continue;
            u32 field = p.address - kLevelOverlayBase;
            if (field + 4 > s.image_bytes) continue;
            if (p.target == p.module)
                pairs[field] = p.value - kLevelOverlayBase;
            else
                reserved.insert(field);
        }
        u32 words = s.image_bytes / 4;
        for (u32 k = 0; pairs.size() < s.pairs; ++k) {
            u32 field = 4 * ((k * 37 + 11) % words);
            if (pairs.count(field) || reserved.count(field) || (s.module == 9 && field <= 1736)) continue;
            u32 target = u32(pattern(s.module, k) | pattern(s.module + 500, k) << 8) % s.range_size();
            if (k % 9 == 4) target = s.image_bytes;  // the first tail byte (or the end, without a tail)
            if (s.module == 27 && k < 2) target = 10374;
            if (target >= s.range_size()) target = s.range_size() - 1;
            pairs[field] = target;
        }
        for (auto& [field, target] : pairs) all.push_back({s.module, field, target});
    }
    return all;
}

void put_word(std::vector<u8>& image, u64 at, u32 value) {
    if (at + 4 > image.size()) return;  // a word of the tail: zero on the cartridge
    for (int i = 0; i < 4; ++i) image[at + i] = u8(value >> (8 * i));
}

}  // namespace

void module_set_write_tables(ModuleSet& set) {
    u64 size = 0;
    for (const ModRow& r : set.layout) size += r.size;
    set.blob.assign(size, 0);
    u64 at = 0;
    for (const ModRow& r : set.layout) {
        const std::vector<u8>& src = set.sources[r.source];
        for (u64 k = 0; k < r.size && r.source_offset + k < src.size(); ++k) set.blob[at + k] = src[r.source_offset + k];
        if (!set.part_offset.count(r.part)) set.part_offset[r.part] = at;
        set.sym_offset[r.name] = at;
        at += r.size;
    }

    std::string digest = sha256_hex(set.blob.data(), set.blob.size());
    std::ostringstream m, rc, pt, fx;
    m << "# romdata-manifest v1 " << digest << " " << size << "\r\n";
    rc << "# romdata-recipe v1 " << digest << " " << size << "\r\n";
    for (std::size_t i = 0; i < set.layout.size(); ++i) {
        const ModRow& r = set.layout[i];
        u64 off = set.sym_offset[r.name];
        if (i == 0 || set.layout[i - 1].part != r.part) {
            u64 psize = 0;
            for (const ModRow& q : set.layout)
                if (q.part == r.part) psize += q.size;
            m << "part\t" << r.part << "\t" << off << "\t" << psize << "\t"
              << sha256_hex(set.blob.data() + off, psize) << "\r\n";
        }
        std::string d = sha256_hex(set.blob.data() + off, r.size);
        m << "sym\t" << r.part << "\t" << r.name << "\t" << off << "\t" << r.size << "\t" << d << "\r\n";
        rc << off << "\t" << r.size << "\t" << r.source << "\t" << r.source_offset << "\t" << d << "\r\n";
    }
    if (!set.pointers.empty()) pt << "# module-pointers v1\r\n";
    for (const ModPointer& p : set.pointers)
        pt << ov(p.module) << "\t" << hex8(p.address) << "\t" << hex8(p.value) << "\t" << ov(p.target) << "\r\n";
    if (!set.fixups.empty()) fx << "# overlay-fixups v1\r\n";
    for (const ModFixup& f : set.fixups) fx << ov(f.module) << "\t" << f.field << "\t" << f.target << "\r\n";
    set.manifest = m.str();
    set.recipe = rc.str();
    set.pointers_text = pt.str();
    set.fixups_text = fx.str();
}

namespace {

void write_tables(ModuleSet& set) { module_set_write_tables(set); }

// Rows of the initialiser form (Bird, with the cartridge's four words), the
// plain form (Rabbit) and the data-word form (KeyModel); one cross word owned by
// overlay 1 (always resident) whose target overlay 2 and overlay 78 carry.
constexpr const char* kStateMounts =
    "# state-mounts v1\r\n"
    "Bird\t0\tdata_ov009_02112bdc\t0\t021116ec\r\n"
    "Bird\t1\tdata_ov009_02112bdc\t8\t021115d8\r\n"
    "Bird\t2\tdata_ov009_02112bdc\t16\t0211145c\r\n"
    "Bird\t3\tdata_ov009_02112bdc\t24\t02111234\r\n"
    "Rabbit\t0\tdata_ov085_0212f000\t0\t0212a000\r\n"
    "Rabbit\t1\tdata_ov085_0212f000\t8\t0212a010\r\n"
    "KeyModel\t0\tdata_ov078_02120000\t4\t0212b000\tdata_ov078_02120040\t0\r\n";
constexpr const char* kCrossWords =
    "# cross-words v1\r\n"
    "word\tdata_ov078_02120040\t4\t02130254\t1\r\n"
    "copy\t2\tdata_ov002_0210a050\t0\r\n"
    "copy\t78\tdata_ov078_02120000\t16\tdata_ov078_02120000\t20\r\n";

ModuleSet make_set(const std::function<void(std::vector<ModRow>&)>& edit) {
    ModuleSet set;
    set.state_mounts_text = kStateMounts;
    set.cross_words_text = kCrossWords;
    // Sources: the main program, the modules and every level overlay.
    std::vector<u8> arm9(0x2000);
    for (u64 k = 0; k < arm9.size(); ++k) arm9[k] = pattern(9999, k);
    set.sources["arm9"] = arm9;
    for (const Module& m : kModules) {
        std::vector<u8> image(m.size);
        for (u64 k = 0; k < image.size(); ++k) image[k] = pattern(m.number, k);
        set.sources[ov(m.number)] = image;
    }
    for (const LevelOverlayShape& s : kLevelOverlayShapes) {
        std::vector<u8> image(s.image_bytes);
        for (u64 k = 0; k < image.size(); ++k) image[k] = pattern(s.module, k);
        set.sources[ov(s.module)] = image;
    }
    set.pointers = make_pointers();
    std::sort(set.pointers.begin(), set.pointers.end(),
              [](auto& a, auto& b) { return a.module != b.module ? a.module < b.module : a.address < b.address; });
    set.fixups = make_fixups(set.pointers);
    // The cartridge's words hold the console addresses the tables name.
    for (const ModFixup& f : set.fixups) put_word(set.sources[ov(f.module)], f.field, kLevelOverlayBase + f.target);
    for (const ModPointer& p : set.pointers) put_word(set.sources[ov(p.module)], p.address - load_of(p.module), p.value);

    // The parts in blob order: by module, an image part before its _syms part.
    const auto& rows = module_rows();
    std::set<int> numbers;
    for (auto& [n, r] : rows) numbers.insert(n);
    for (const LevelOverlayShape& s : kLevelOverlayShapes) numbers.insert(s.module);
    for (int n : numbers) {
        const LevelOverlayShape* shape = level_overlay_shape(n);
        if (shape) set.layout.push_back({ov(n), "port_" + ov(n) + "_image", shape->image_bytes, ov(n), 0});
        auto r = rows.find(n);
        if (r == rows.end()) continue;
        std::string part = n == 2 ? "ov002" : ov(n) + "_syms";
        for (const Row& row : r->second)
            set.layout.push_back({part, row.name, row.size, ov(n), row.address - load_of(n)});
    }
    set.layout.push_back({"romdata", "data_02001000", 16, "arm9", 0x1000});
    set.layout.push_back({"romdata", "data_02001010", 6, "arm9", 0x1010});
    if (edit) edit(set.layout);
    write_tables(set);
    return set;
}

// The overlapping set: one module whose pack symbols overlap on the cartridge
// twice (a symbol that starts inside the base, one that starts inside another),
// which no layout the generator makes can keep at their cartridge distances.
ModuleSet make_overlap_set() {
    ModuleSet set;
    std::vector<u8> arm9(0x2000), ov000(0x100), ov085(0x100);
    for (u64 k = 0; k < arm9.size(); ++k) arm9[k] = pattern(9999, k);
    for (u64 k = 0; k < ov000.size(); ++k) ov000[k] = pattern(0, k);
    for (u64 k = 0; k < ov085.size(); ++k) ov085[k] = pattern(85, k);
    set.sources = {{"arm9", arm9}, {"ov000", ov000}, {"ov085", ov085}};
    set.layout = {
        {"ov000_syms", "data_ov000_020b3000", 16, "ov000", 0},
        {"ov085_syms", "data_ov085_0212f000", 16, "ov085", 0x00},  // the pack base
        {"ov085_syms", "data_ov085_0212f008", 12, "ov085", 0x08},  // inside the base
        {"ov085_syms", "data_ov085_0212f020", 8, "ov085", 0x20},
        {"ov085_syms", "data_ov085_0212f024", 16, "ov085", 0x24},  // inside the one before
        {"ov085_syms", "data_ov085_0212f040", 4, "ov085", 0x40},
        {"romdata", "data_02001000", 16, "arm9", 0x1000},
    };
    write_tables(set);
    return set;
}

}  // namespace

const ModuleSet& module_set() {
    static const ModuleSet set = make_set(nullptr);
    return set;
}

ModuleSet module_set_edited(const std::function<void(std::vector<ModRow>& layout)>& edit) { return make_set(edit); }

const ModuleSet& overlap_module_set() {
    static const ModuleSet set = make_overlap_set();
    return set;
}

std::vector<u8> module_set_bytes(const std::string& symbol) {
    const ModuleSet& set = module_set();
    for (const ModRow& r : set.layout)
        if (r.name == symbol) {
            u64 at = set.sym_offset.at(symbol);
            return std::vector<u8>(set.blob.begin() + at, set.blob.begin() + at + r.size);
        }
    return {};
}
