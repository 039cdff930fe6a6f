#include "tests/hosting/modules/members/synthetic_members.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <cstring>

#include "hosting/modules/level_overlay.h"

namespace {

u8 pattern(u64 seed, u64 k) {
    u64 x = k * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull + 11;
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

std::string data_name(int module, u32 address) {
    char b[32];
    std::snprintf(b, sizeof b, "data_ov%03d_%08x", module, address);
    return b;
}

struct Sym {
    std::string name;
    u32 address;
    u64 size;
};

// Splits [a, b) into `k` symbols that start on 4-byte boundaries (the first at a).
void split(std::vector<Sym>& out, int module, u32 a, u32 b, int k) {
    std::vector<u32> starts{a};
    for (int i = 1; i < k; ++i) {
        u32 s = (a + u32(u64(b - a) * u64(i) / u64(k))) & ~3u;
        if (s > starts.back() && s < b) starts.push_back(s);
    }
    for (std::size_t i = 0; i < starts.size(); ++i)
        out.push_back({data_name(module, starts[i]), starts[i], (i + 1 < starts.size() ? starts[i + 1] : b) - starts[i]});
}

// Spreads `k` symbols over the stretches in proportion to their lengths, at
// least one each.
void fill_stretches(std::vector<Sym>& out, int module, const std::vector<std::pair<u32, u32>>& stretches, int k) {
    u64 total = 0;
    for (auto& [a, b] : stretches) total += b - a;
    std::vector<int> n;
    int given = 0;
    for (auto& [a, b] : stretches) {
        n.push_back(std::max<int>(1, int(u64(k) * (b - a) / total)));
        given += n.back();
    }
    for (std::size_t i = 0; given < k; i = (i + 1) % n.size())
        if (stretches[i].second - stretches[i].first >= 64) ++n[i], ++given;
    for (std::size_t i = 0; i < stretches.size(); ++i) split(out, module, stretches[i].first, stretches[i].second, n[i]);
}

// The stretches of [a, b) that no symbol of `fixed` covers, minus [hole, hole_end).
std::vector<std::pair<u32, u32>> uncovered(const std::vector<Sym>& fixed, u32 a, u32 b, u32 hole, u32 hole_end) {
    std::vector<Sym> s = fixed;
    s.push_back({"", hole, hole_end - hole});
    std::sort(s.begin(), s.end(), [](auto& x, auto& y) { return x.address < y.address; });
    std::vector<std::pair<u32, u32>> out;
    u32 at = a;
    for (const Sym& x : s) {
        if (x.address >= b) break;
        if (x.address > at) out.push_back({at, x.address});
        at = std::max<u32>(at, x.address + u32(x.size));
    }
    if (at < b) out.push_back({at, b});
    return out;
}

struct Builder {
    MembersSet m;
    std::map<std::string, u32> address;  // every symbol's console address
    std::map<std::string, int> module_of;

    void rows(int module, const std::string& part, const std::vector<Sym>& syms, u32 load) {
        for (const Sym& s : syms) {
            m.set.layout.push_back({part, s.name, s.size, ov(module), s.address - load});
            address[s.name] = s.address;
            module_of[s.name] = module;
        }
    }
    void image(int module) {
        const LevelOverlayShape* shape = level_overlay_shape(module);
        std::vector<u8> bytes(shape->image_bytes);
        for (u64 k = 0; k < bytes.size(); ++k) bytes[k] = pattern(module, k);
        m.set.sources[ov(module)] = bytes;
        const std::string name = "port_" + ov(module) + "_image";
        m.set.layout.push_back({ov(module), name, shape->image_bytes, ov(module), 0});
        address[name] = kLevelOverlayBase;
        module_of[name] = module;
    }
    void field(const std::string& f, u32 offset, const std::string& t, u32 addend, bool cross = false) {
        m.fields.push_back({module_of.at(f), f, offset, t, addend, cross, address.at(t) + addend});
    }
};

// The module's word at console address `at` holds `value` on the cartridge.
void put_word(std::vector<u8>& source, u32 load, u32 at, u32 value) {
    const u64 k = at - load;
    if (k + 4 > source.size()) return;  // past the file's bytes: zero on the cartridge
    for (int i = 0; i < 4; ++i) source[k + i] = u8(value >> (8 * i));
}

// Overlay 0: the path-name block, then the path-pointer table.
constexpr u32 kOv0Load = 0x020aa420, kOv0Block = 0x020aa4e0, kOv0Table = 0x020bd4b8;
constexpr u32 kOv0BlockBytes = 77784, kOv0Paths = 2058;

void overlay0(Builder& b) {
    std::vector<u8> file(192 + kOv0BlockBytes + 4 * kOv0Paths, 0);
    for (u32 k = 0; k < 192; ++k) file[k] = pattern(0, k);
    // The paths in the block: 4-aligned, 16 to 72 bytes apart, the last 72
    // bytes before the block's end.
    std::vector<u32> step(kOv0Paths - 1, 36);
    for (u32 i = 5; i < 5 + 915; ++i) step[i] = 40;
    step[0] = 16, step[1] = 56, step[2] = 72, step[3] = 20, step[4] = 16;
    std::vector<u32> at{0};
    for (u32 s : step) at.push_back(at.back() + s);
    b.rows(0, "ov000_syms", {{"data_ov000_020bd4b8", kOv0Table, 4 * kOv0Paths}, {"port_ov000_gap_020aa4e0", kOv0Block, kOv0BlockBytes}},
           kOv0Load);
    for (u32 n = 0; n < kOv0Paths; ++n) {
        char path[16];
        std::snprintf(path, sizeof path, "/p/%04u.bin", n);
        b.m.paths.push_back(path);
        const u32 offset = at[(n * 5) % kOv0Paths];  // every handle its own path, not in block order
        std::copy(path, path + std::strlen(path), file.begin() + 192 + offset);
        b.field("data_ov000_020bd4b8", 4 * n, "port_ov000_gap_020aa4e0", offset);
    }
    b.m.set.sources["ov000"] = file;
}

// The common module: a word, and the typeinfo record the level overlays' actor
// classes derive from.
void common(Builder& b) {
    std::vector<u8> file(0x1000);
    for (u64 k = 0; k < file.size(); ++k) file[k] = pattern(2, k);
    b.m.set.sources["ov002"] = file;
    b.rows(2, "ov002", {{"data_ov002_02108000", 0x02108000, 16}, {"port_ov002_gap_021089ec", 0x021089ec, 12}}, 0x02108000);
}

constexpr u32 kOv007Base = 0x020ccb54, kOv007Load = kOv007Base - 0x40, kOv007Hole = 0x020d7db8;
constexpr u32 kOv007TailStart = 0x02103340, kOv007End = 0x02104c40;

void title(Builder& b) {
    std::vector<Sym> fixed, all;
    auto put = [&](u32 a, u64 size, std::string name = "") {
        fixed.push_back({name.empty() ? data_name(7, a) : name, a, size});
    };
    // First run.
    for (u32 k = 0; k < 10; ++k) put(kOv007Base + 4 * k, 4);
    put(0x020ccb7c, 1);
    put(0x020ccb7d, 71);
    const u32 rec24[] = {0x020cd9b4, 0x020cd9e4, 0x020cda14, 0x020cda2c, 0x020cda5c, 0x020cdabc, 0x020cdb04};
    const u32 rec56[] = {0x020ce6cc, 0x020ce73c, 0x020ce854, 0x020ce8c4};
    const u32 rec84[] = {0x020cf024, 0x020cf078, 0x020cf0cc};
    for (u32 a : rec24) put(a, 24);
    for (u32 a : rec56) put(a, 56);
    for (u32 a : rec84) put(a, 84);
    put(0x020d0f0c, 3);
    put(0x020d0f0f, 5);
    put(0x020d403c, 13640);
    const u32 group_words[] = {30, 34, 37, 20, 32, 32};
    std::vector<u32> word_lists;
    u32 at = 0x020d7584;
    for (u32 w : group_words) {
        word_lists.push_back(at);
        put(at, 4 * w);
        at += 4 * w;
    }
    put(0x020d7dac, 12);
    // Second run.
    for (u32 k = 0; k < 5; ++k) put(0x020d7e00 + 8 * k, 8);
    put(0x020d7e28, 16);
    put(0x020d7e38, 24);
    put(0x020d7e50, 24);
    for (u32 k = 0; k < 4; ++k) put(0x020d7e68 + 24 * k, 24);
    put(0x020d7ec8, 32);
    put(0x020d7ee8, 36);
    std::vector<std::vector<u32>> lists(6);  // per group, its three pointer lists
    at = 0x020d7f0c;
    for (u32 g = 0; g < 6; ++g)
        for (u32 c = 0; c < 3; ++c) {
            lists[g].push_back(at);
            put(at, 4 * group_words[g]);
            at += 4 * group_words[g];
        }
    std::vector<u32> files556, files50, files_ec8;
    for (u32 k = 0; k < 6; ++k, at += 556) files556.push_back(at), put(at, 556);
    for (u32 size : {348u, 512u, 1024u, 2048u, 2960u, 3344u}) files50.push_back(at), put(at, size), at += size;
    for (u32 size : {1774u, 2000u, 4000u, 6420u}) files_ec8.push_back(at), put(at, size), at += size;
    const u32 after_files = at;
    put(0x020e2204, 3076);
    put(0x020e2e08, 13936);
    put(0x020e6478, 17012);
    put(0x020ea6ec, 15984);
    put(0x020f295c, 50892);
    put(0x020ff028, 4056);
    put(0x02100000, 10766);
    // The class data.
    put(0x02103254, 4);
    put(0x02103258, 4);
    put(0x0210325c, 8);
    put(0x02103264, 8, "g_profile_QVNT");
    put(0x0210326c, 12, "_ZTS9dScQVNT_c");
    put(0x02103278, 12, "_ZTI9dScQVNT_c");
    put(0x02103284, 12, "_ZTIN9dScQVNT_c15graphCallback_cE");
    put(0x02103290, 32);
    put(0x021032b0, 16);
    put(0x021032c0, 40, "_ZTSN9dScQVNT_c15graphCallback_cE");
    put(0x021032e8, 88);
    // The zero tail.
    put(0x0210342c, 4);
    for (u32 a : {0x02103998u, 0x02103f98u, 0x02104598u}) put(a, 1536);
    put(0x02104c28, 24);

    all = fixed;
    const u32 region_a = 0x020ccca4, region_a_end = 0x020d0060;
    fill_stretches(all, 7, uncovered(fixed, region_a, region_a_end, kOv007Hole, kOv007Hole + 8), 440);
    std::vector<std::pair<u32, u32>> first_rest = uncovered(fixed, kOv007Base, region_a, kOv007Hole, kOv007Hole + 8);
    for (auto s : uncovered(fixed, region_a_end, kOv007Hole, kOv007Hole, kOv007Hole + 8)) first_rest.push_back(s);
    fill_stretches(all, 7, first_rest, 30);
    fill_stretches(all, 7, {{0x02103340, 0x0210342c}}, 8);
    fill_stretches(all, 7, {{0x02103430, 0x02103998}}, 40);
    fill_stretches(all, 7, {{0x02104b98, 0x02104c28}}, 6);
    const int second = 716 - int(all.size());
    fill_stretches(all, 7, uncovered(fixed, kOv007Hole + 8, kOv007TailStart, kOv007Hole, kOv007Hole + 8), second);
    std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.address < y.address; });

    std::vector<u8> file(kOv007TailStart - kOv007Load);
    for (u64 k = 0; k < file.size(); ++k) file[k] = pattern(7, k);
    b.m.set.sources["ov007"] = file;
    b.rows(7, "ov007_syms", all, kOv007Load);

    // The 667 fields.
    std::vector<std::string> region;  // 4- to 308-byte symbols of the first run between region_a and its end
    std::set<u32> records(std::begin(rec24), std::end(rec24));
    records.insert(std::begin(rec56), std::end(rec56));
    records.insert(std::begin(rec84), std::end(rec84));
    for (const Sym& s : all)
        if (s.address >= region_a && s.address < region_a_end && !records.count(s.address) && s.size >= 4 &&
            s.size <= 308)
            region.push_back(s.name);
    auto d = [](u32 a) { return data_name(7, a); };
    for (u32 k = 0; k < 9; ++k) b.field(d(0x020ccb7d), 3 + 8 * k, d(kOv007Base + 4 * (k % 8)), 0);
    for (u32 r = 0; r < 7; ++r) {
        for (u32 k = 0; k < 3; ++k) b.field(d(rec24[r]), 4 + 4 * k, region[(r * 3 + k) * 7 % region.size()], 0);
        b.field(d(rec24[r]), 20, r % 2 ? d(rec56[r % 4]) : d(rec84[r % 3]), 0);
    }
    for (u32 a : rec56) b.field(d(a), 4, d(0x020d7e18), 0), b.field(d(a), 32, d(0x020d7e20), 0);
    for (u32 a : rec84)
        for (u32 k = 0; k < 3; ++k) b.field(d(a), 4 + 28 * k, d(0x020d7e00 + 8 * k), 0);
    const u32 e28[] = {0x020ea6ec, 0x020e2204, 0x020e6478, 0x020f295c};
    for (u32 k = 0; k < 4; ++k) b.field(d(0x020d7e28), 4 * k, d(e28[k]), 0);
    for (u32 k = 0; k < 6; ++k) b.field(d(0x020d7e38), 4 * k, d(files556[k]), 0);
    for (u32 k = 0; k < 6; ++k) b.field(d(0x020d7e50), 4 * k, d(files50[k]), 0);
    for (u32 g = 0; g < 6; ++g) b.field(d(0x020d7e68), 4 * g, d(word_lists[g]), 0);
    for (u32 c = 0; c < 3; ++c)
        for (u32 g = 0; g < 6; ++g) b.field(d(0x020d7e80 + 24 * c), 4 * g, d(lists[g][c]), 0);
    for (u32 k = 0; k < 4; ++k) b.field(d(0x020d7ec8), 4 + 4 * k, d(files_ec8[k]), 0);
    for (u32 k = 0; k < 9; ++k) b.field(d(0x020d7ee8), 4 * k, d(rec24[k % 7]), 0);
    u32 word = 0;
    for (u32 g = 0; g < 6; ++g)
        for (u32 c = 0; c < 3; ++c)
            for (u32 k = 0; k < group_words[g]; ++k, ++word)
                b.field(d(lists[g][c]), 4 * k, region[word % 435], 0);
    b.field(d(0x020ea6ec), 14044, d(0x020d0f0f), 0);
    b.field("_ZTI9dScQVNT_c", 4, "_ZTS9dScQVNT_c", 0);
    b.field("_ZTIN9dScQVNT_c15graphCallback_cE", 4, "_ZTSN9dScQVNT_c15graphCallback_cE", 0);
    b.field(d(0x02103290), 28, "_ZTIN9dScQVNT_c15graphCallback_cE", 0);
    b.field("_ZTSN9dScQVNT_c15graphCallback_cE", 36, "_ZTI9dScQVNT_c", 0);
    (void)after_files;
}

constexpr u32 kOv043Base = 0x02111b00;

std::vector<Sym> ov043_symbols() {
    std::vector<Sym> s;
    const u32 starts[] = {0,    4,    8,    16,   20,   24,   36,   52,   68,   96,   112,  128,  144,
                          160,  176,  192,  224,  256,  288,  320,  352,  384,  416,  456,  480,  504,
                          528,  552,  576,  608,  640,  672,  704,  768,  832,  896,  960,  1024, 1088,
                          1152, 1232, 1296, 1360, 1424, 1488, 1552, 1616, 1680, 1744, 1808, 1904};
    for (std::size_t i = 0; i + 1 < std::size(starts); ++i)
        s.push_back({data_name(43, kOv043Base + starts[i]), kOv043Base + starts[i], starts[i + 1] - starts[i]});
    auto at = [&](u32 offset, u64 size, std::string name = "") {
        s.push_back({name.empty() ? data_name(43, kOv043Base + offset) : name, kOv043Base + offset, size});
    };
    at(1904, 12, "_ZTI19daObjKm1_Ukishima_c");
    at(1916, 24, "_ZTS19daObjKm1_Ukishima_c");
    at(1940, 8, "g_profile_KM1_UKISHIMA");
    at(1948, 28);
    at(2104, 12, "_ZTI21daObjKm1_Kurumajiku_c");
    at(2116, 12);
    at(2128, 8, "_ZTS21daObjKm1_Kurumajiku_c");
    at(2136, 16);
    at(2316, 12, "_ZTI17daObjKm1_Kuruma_c");
    at(2328, 4);
    at(2332, 8);
    at(2340, 4, "_ZTS17daObjKm1_Kuruma_c");
    at(2344, 16);
    at(2380, 16);
    at(2524, 12, "_ZTI17daObjKm1_Dorifu_c");
    at(2536, 20, "_ZTS17daObjKm1_Dorifu_c");
    // 32 zero-initialised records of 8 or 12 bytes from +2784 to the end at +3104.
    u32 offset = 2784;
    const u32 sizes[] = {12, 12, 8, 8, 8, 12, 12, 8, 8};
    for (u32 size : sizes) at(offset, size), offset += size;
    for (u32 k = 0; k < 11; ++k) at(offset, 12), offset += 12;
    for (u32 k = 0; k < 11; ++k) at(offset, 8), offset += 8;
    at(offset, 12);
    return s;
}

// The stores of tools/tablegen/game/relinks.tsv for one module.
struct Listed {
    const char* field;
    u32 offset;
    const char* target;
    u32 addend;
};
constexpr Listed kOv017Stores[] = {
    {"data_ov017_02111a60", 4, "port_ov017_gap_021114b8", 4},
    {"data_ov017_02111a60", 8, "port_ov017_gap_021114b8", 0},
    {"data_ov017_02111a60", 12, "port_ov017_gap_021114b8", 36},
    {"data_ov017_02111a60", 20, "port_ov017_gap_021114b8", 8},
    {"port_ov017_gap_021114b8", 12, "port_ov017_gap_02111a18", 0},
    {"port_ov017_gap_02111a18", 12, "port_ov017_gap_02111a10", 0},
    {"port_ov017_gap_02111a10", 4, "port_ov017_gap_02111a50", 0},
    {"port_ov017_gap_02111a10", 20, "port_ov017_gap_02111a10", 0},
    {"port_ov017_gap_02111a50", 4, "port_ov017_gap_02111afc", 0},
    {"port_ov017_gap_02111a50", 12, "port_ov017_gap_02111afc", 112},
    {"port_ov017_gap_02111a50", 20, "port_ov017_gap_021114b8", 4},
};
constexpr Listed kOv043Stores[] = {
    {"data_ov043_02111b08", 4, "data_ov043_02111ca0", 0},
    {"data_ov043_02111b14", 0, "data_ov043_02111b34", 0},
    {"data_ov043_02111b18", 0, "data_ov043_02111b10", 0},
    {"data_ov043_02111b34", 4, "data_ov043_02111fd0", 0},
    {"data_ov043_02111b34", 12, "data_ov043_02111dc0", 0},
    {"data_ov043_02111b44", 0, "data_ov043_02111d60", 0},
    {"data_ov043_02111b44", 4, "data_ov043_02111b08", 0},
    {"data_ov043_02111b44", 16, "data_ov043_02111b18", 0},
    {"data_ov043_02111ca0", 4, "data_ov043_02111cc8", 0},
    {"data_ov043_02111ca0", 12, "data_ov043_02111b04", 0},
    {"data_ov043_02111ca0", 20, "data_ov043_02111d10", 0},
    {"data_ov043_02111ca0", 28, "data_ov043_02111b00", 0},
    {"data_ov043_02111ca0", 36, "data_ov043_02111b24", 0},
    {"_ZTI19daObjKm1_Ukishima_c", 4, "_ZTS19daObjKm1_Ukishima_c", 0},
    {"data_ov043_0211229c", 24, "_ZTI19daObjKm1_Ukishima_c", 0},
    {"_ZTI21daObjKm1_Kurumajiku_c", 4, "_ZTS21daObjKm1_Kurumajiku_c", 0},
    {"data_ov043_02112344", 0, "data_ov043_02112610", 0},
    {"data_ov043_02112344", 4, "data_ov043_02112608", 0},
    {"data_ov043_02112344", 8, "data_ov043_02111bc0", 0},
    {"_ZTI17daObjKm1_Kuruma_c", 4, "_ZTS17daObjKm1_Kuruma_c", 0},
    {"data_ov043_02112418", 0, "data_ov043_02112638", 0},
    {"data_ov043_0211241c", 0, "data_ov043_02112630", 0},
    {"data_ov043_0211241c", 4, "data_ov043_02111b80", 0},
    {"data_ov043_0211244c", 12, "_ZTI17daObjKm1_Kuruma_c", 0},
    {"_ZTI17daObjKm1_Dorifu_c", 4, "_ZTS17daObjKm1_Dorifu_c", 0},
};

void small_overlays(Builder& b) {
    const u32 L = kLevelOverlayBase;
    b.image(17);
    b.rows(17, "ov017_syms",
           {{"g_profile_KS_MIZU", 0x02111bd4, 28},
            {"data_ov017_02111a60", 0x02111a60, 24},
            {"data_ov017_02111a94", 0x02111a94, 32},
            {"data_ov017_02111c80", 0x02111c80, 8},
            {"data_ov017_02111c88", 0x02111c88, 8},
            {"data_ov017_02111c90", 0x02111c90, 12},
            {"data_ov017_02111c9c", 0x02111c9c, 12},
            {"port_ov017_gap_021114b8", 0x021114b8, 84},
            {"port_ov017_gap_02111a18", 0x02111a18, 24},
            {"port_ov017_gap_02111a10", 0x02111a10, 24},
            {"port_ov017_gap_02111a50", 0x02111a50, 24},
            {"port_ov017_gap_02111afc", 0x02111afc, 136}},
           L);
    for (const Listed& l : kOv017Stores) b.field(l.field, l.offset, l.target, l.addend);
    // A base word of the image that no symbol of the part holds.
    b.field("port_ov017_image", 0x02111c04 - L, "port_ov002_gap_021089ec", 0, true);

    b.image(23);
    b.rows(23, "ov023_syms", {{"data_ov023_02112090", 0x02112090, 12}, {"data_ov023_0211209c", 0x0211209c, 12}}, L);

    b.image(24);
    b.rows(24, "ov024_syms",
           {{"g_profile_DL_PYRAMID", 0x02113804, 28},
            {"g_profile_DL_PYRAMID_DUMMY", 0x02113820, 28},
            {"data_ov024_021129f0", 0x021129f0, 32},
            {"data_ov024_02113960", 0x02113960, 8},
            {"data_ov024_02113968", 0x02113968, 8},
            {"data_ov024_02113970", 0x02113970, 12},
            {"data_ov024_0211397c", 0x0211397c, 12}},
           L);

    b.image(39);
    b.rows(39, "ov039_syms",
           {{"g_profile_OBJ_KUMO", 0x02111834, 28},
            {"data_ov039_021118e4", 0x021118e4, 8},
            {"data_ov039_021118ec", 0x021118ec, 20}},
           L);

    b.image(43);
    b.rows(43, "ov043_syms", ov043_symbols(), L);
    for (const Listed& l : kOv043Stores) b.field(l.field, l.offset, l.target, l.addend);
    // The base word of the class's typeinfo record, in the part and in the image.
    b.field("_ZTI19daObjKm1_Ukishima_c", 8, "port_ov002_gap_021089ec", 0, true);
    b.field("port_ov043_image", kOv043Base + 1912 - L, "port_ov002_gap_021089ec", 0, true);

    b.image(55);
    b.rows(55, "ov055_syms",
           {{"data_ov055_02111a90", 0x02111a90, 4},
            {"data_ov055_02111a94", 0x02111a94, 8},
            {"data_ov055_02111a9c", 0x02111a9c, 8},
            {"g_profile_GARRO", 0x02111abc, 28},
            {"data_ov055_02111b60", 0x02111b60, 4},
            {"data_ov055_02111b64", 0x02111b64, 4},
            {"data_ov055_02111b68", 0x02111b68, 4},
            {"data_ov055_02111b6c", 0x02111b6c, 4},
            {"data_ov055_02111b70", 0x02111b70, 16}},
           L);

    b.image(58);
    b.rows(58, "ov058_syms", {{"g_profile_PL_CLOSET", 0x02111a4c, 28}}, L);
}

MembersSet make() {
    Builder b;
    std::vector<u8> arm9(0x2000);
    for (u64 k = 0; k < arm9.size(); ++k) arm9[k] = pattern(9999, k);
    b.m.set.sources["arm9"] = arm9;
    overlay0(b);
    common(b);
    title(b);
    small_overlays(b);
    b.m.set.layout.push_back({"romdata", "data_02001000", 16, "arm9", 0x1000});

    // The cartridge's words: each field's console word holds its target's
    // console address; a word two homes hold is one pointer row.
    std::map<std::pair<int, u32>, ModPointer> words;
    for (const MemberField& f : b.m.fields) {
        const u32 at = b.address.at(f.field) + f.offset;
        const int target = b.module_of.at(f.target);
        words[{f.module, at}] = {f.module, at, f.console, target};
    }
    for (auto& [key, p] : words) {
        b.m.set.pointers.push_back(p);
        const u32 load = p.module == 0 ? kOv0Load : p.module == 2 ? 0x02108000 : p.module == 7 ? kOv007Load : kLevelOverlayBase;
        put_word(b.m.set.sources[ov(p.module)], load, p.address, p.value);
    }
    module_set_write_tables(b.m.set);
    return b.m;
}

}  // namespace

const MembersSet& members_set() {
    static const MembersSet set = make();
    return set;
}
