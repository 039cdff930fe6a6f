#include "tests/hosting/modules/members/synthetic_members.h"

#include <algorithm>
#include <array>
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

    std::map<int, u32> load;  // every module's load address

    void rows(int module, const std::string& part, const std::vector<Sym>& syms, u32 at) {
        load[module] = at;
        const u32 load = at;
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
        load[module] = kLevelOverlayBase;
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
    std::vector<u8> file(0x7000);
    for (u64 k = 0; k < file.size(); ++k) file[k] = pattern(2, k);
    b.m.set.sources["ov002"] = file;
    b.rows(2, "ov002", {{"data_ov002_02108000", 0x02108000, 16}, {"port_ov002_gap_021089ec", 0x021089ec, 12}}, 0x02108000);
}

constexpr u32 kOv007Base = 0x020ccb54, kOv007Load = kOv007Base - 0x40, kOv007Hole = 0x020d7db8;
constexpr u32 kOv007TailStart = 0x02103340;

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

// The source of a module that is not a level overlay: `size` made-up bytes.
void module_file(Builder& b, int module, u64 size) {
    std::vector<u8> bytes(size);
    for (u64 k = 0; k < size; ++k) bytes[k] = pattern(module, k);
    b.m.set.sources[ov(module)] = bytes;
}

// A made-up typeinfo record's name for module `module`, class k.
std::string typeinfo_name(int module, int k) {
    char b[32];
    std::snprintf(b, sizeof b, "_ZTI11daX%03d_%02d_c", module, k);
    return b;
}

constexpr u32 kOv002Load = 0x02108000;
const char* const kActorBase = "port_ov002_gap_021089ec";
const char* const kPathBase = "port_ov002_gap_0210af0c";

// The words between modules, at the game's counts: 256 fields in the holders
// and with the targets the game has, the telling ones at their own addresses.
void cross_modules(Builder& b) {
    const u32 L = kLevelOverlayBase;
    // ov001: the 16 character-icon sprite definitions and the controller texts.
    module_file(b, 1, 0xd000);
    std::vector<Sym> ov001;
    for (u32 i = 0; i < 16; ++i) ov001.push_back({data_name(1, 0x020a1000 + 16 * i), 0x020a1000 + 16 * i, 16});
    ov001.push_back({"_ZN3OAM21CONTROLLER_MODE_TEXTSE", 0x020a2000, 16});
    for (u32 a : {0x020abd98u, 0x020ac218u, 0x020ac64cu, 0x020acb68u}) ov001.push_back({data_name(1, a), a, 8});
    b.rows(1, "ov001_syms", ov001, 0x020a0000);

    // ov002 (the common module, already begun): the icon table and its copy in a
    // gap symbol, the second base record, the tables the level images point at.
    std::vector<Sym> ov002 = {{"_ZN3OAM15MM_PLAYER_ICONSE", 0x0210c174, 68},
                              {"port_ov002_gap_0210c168", 0x0210c168, 80},
                              {kPathBase, 0x0210af0c, 12}};
    for (u32 a : {0x0210d734u, 0x0210d754u, 0x0210d814u, 0x0210d834u, 0x0210d914u, 0x0210d934u, 0x0210d974u,
                  0x0210d9a0u, 0x0210d9c0u, 0x0210d9f0u, 0x0210da18u, 0x0210da20u, 0x0210da40u, 0x0210e8d0u,
                  0x0210eaa0u, 0x0210eb20u, 0x0210ebb8u, 0x0210ebd8u})
        ov002.push_back({data_name(2, a), a, 8});
    b.rows(2, "ov002", ov002, kOv002Load);
    auto d2 = [](u32 a) { return data_name(2, a); };
    // The icons: character c's plain icon where k is c, with character k's cap
    // for another k below 3, without a cap for k 3; entry 16 repeats entry 5.
    std::map<std::pair<int, int>, u32> icon;  // (c, k) -> sprite definition
    u32 next = 0;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            const std::pair<int, int> key = k == c ? std::pair{c, c} : std::pair{c, k};
            if (!icon.count(key)) icon[key] = next++;
        }
    for (u32 e = 0; e < 17; ++e) {
        const int c = e == 16 ? 1 : int(e / 4), k = e == 16 ? 1 : int(e % 4);
        const std::string target = data_name(1, 0x020a1000 + 16 * icon.at({c, k}));
        b.field("_ZN3OAM15MM_PLAYER_ICONSE", 4 * e, target, 0, true);
        b.field("port_ov002_gap_0210c168", 12 + 4 * e, target, 0, true);
    }

    // ov004 and ov006: each other's tables, and the minigame scene classes'
    // base words to the framework's typeinfo record.
    module_file(b, 4, 0x3500);
    std::vector<Sym> ov004 = {{"_ZTI10dScMgBase_c", 0x020bbff0, 12}};
    for (u32 a : {0x020bbfa8u, 0x020bbfbcu, 0x020bbfd0u, 0x020bc020u, 0x020bc828u, 0x020bc83cu, 0x020bca44u})
        ov004.push_back({data_name(4, a), a, 20});
    const u32 blocks[] = {0x020bcaa0, 0x020bd074, 0x020bd698, 0x020bdccc, 0x020be34c};
    for (u32 i = 0; i < 5; ++i) ov004.push_back({data_name(4, blocks[i]), blocks[i], i < 4 ? blocks[i + 1] - blocks[i] : 0x100});
    b.rows(4, "ov004_syms", ov004, 0x020bb000);
    module_file(b, 6, 0x9800);
    std::vector<Sym> ov006;
    for (u32 a : {0x021338a0u, 0x021338acu, 0x021338b8u, 0x021338c4u, 0x021338d0u}) ov006.push_back({data_name(6, a), a, 12});
    for (u32 base : {0x021347c0u, 0x02134914u, 0x02134a00u})
        for (u32 k = 0; k < 5; ++k) ov006.push_back({data_name(6, base + 4 * k), base + 4 * k, 4});
    for (u32 a : {0x021372f4u, 0x0213734cu, 0x021373a4u, 0x021373fcu, 0x02137454u}) ov006.push_back({data_name(6, a), a, 88});
    for (int k = 0; k < 15; ++k) ov006.push_back({typeinfo_name(6, k), 0x02138000 + 16 * u32(k), 12});
    ov006.push_back({data_name(6, 0x0213c5e8), 0x0213c5e8, 20});
    b.rows(6, "ov006_syms", ov006, 0x02133000);
    auto d4 = [](u32 a) { return data_name(4, a); };
    auto d6 = [](u32 a) { return data_name(6, a); };
    const u32 tables[] = {0x021373a4, 0x021373fc, 0x0213734c, 0x021372f4, 0x02137454};
    for (u32 holder : {0x020bbfa8u, 0x020bc83cu, 0x020bca44u})
        for (u32 k = 0; k < 5; ++k) b.field(d4(holder), 4 * k, d6(tables[k]), 0, true);
    const std::pair<u32, std::array<u32, 5>> lists[] = {
        {0x020bbfbc, {0x0213491c, 0x02134914, 0x02134918, 0x02134924, 0x02134920}},
        {0x020bbfd0, {0x02134a0c, 0x02134a04, 0x02134a08, 0x02134a10, 0x02134a00}},
        {0x020bc020, {0x021347cc, 0x021347c0, 0x021347c4, 0x021347d0, 0x021347c8}},
        {0x020bc828, {0x021338c4, 0x021338ac, 0x021338b8, 0x021338a0, 0x021338d0}}};
    for (auto& [holder, targets] : lists)
        for (u32 k = 0; k < 5; ++k) b.field(d4(holder), 4 * k, d6(targets[k]), 0, true);
    for (int k = 0; k < 15; ++k) b.field(typeinfo_name(6, k), 8, "_ZTI10dScMgBase_c", 0, true);
    const u32 graphics[] = {0x020bcaa0, 0x020bdccc, 0x020bd074, 0x020be34c, 0x020bd698};
    for (u32 k = 0; k < 5; ++k) b.field(d6(0x0213c5e8), 4 * k, d4(graphics[k]), 0, true);

    // ov075: five words into ov001.
    module_file(b, 75, 0x1000);
    b.rows(75, "ov075_syms", {{data_name(75, 0x0211c9cc), 0x0211c9cc, 20}}, 0x0211c000);
    const char* const texts[] = {"_ZN3OAM21CONTROLLER_MODE_TEXTSE", "data_ov001_020acb68", "data_ov001_020ac64c",
                                 "data_ov001_020ac218", "data_ov001_020abd98"};
    for (u32 k = 0; k < 5; ++k) b.field(data_name(75, 0x0211c9cc), 4 * k, texts[k], 0, true);

    // The object modules: base words (typeinfo records after an anchor word) and
    // their other words.
    struct Object {
        int module;
        int base_words;
        std::vector<Sym> data;
    };
    const std::vector<Object> objects = {
        {60, 2, {}},
        {62, 0, {{data_name(62, 0x0211cee0), 0x0211cee0, 8}}},
        {63, 1, {{data_name(63, 0x0211ec38), 0x0211ec38, 8}}},
        {64, 1, {}},
        {65, 7, {}},
        {66, 1, {}},
        {71, 1, {}},
        {73, 1, {}},
        {74, 0, {{data_name(74, 0x0212292c), 0x0212292c, 28}}},
        {79, 2, {}},
        {81, 1, {}},
        {84, 0, {}},
        {85, 1, {}},
        {91, 4, {{data_name(91, 0x02134000), 0x02134000, 64}, {data_name(91, 0x02134c38), 0x02134c38, 16}}},
        {92, 1, {}},
        {95, 1, {{data_name(95, 0x021374a8), 0x021374a8, 4}, {data_name(95, 0x021375a4), 0x021375a4, 4}}},
        {98, 2, {{data_name(98, 0x0213c388), 0x0213c388, 16}, {data_name(98, 0x0213c4c8), 0x0213c4c8, 12}}},
        {100, 1, {}},
        {102, 2, {{data_name(102, 0x0214d70c), 0x0214d70c, 8}, {data_name(102, 0x0214e190), 0x0214e190, 40}}},
    };
    for (const Object& o : objects) {
        std::vector<Sym> syms = o.data;
        u32 load = 0x02120000 + 0x100 * u32(o.module);
        if (o.module == 84) {
            for (u32 a = 0x02130cc0; a <= 0x02130cf0; a += 8) syms.push_back({data_name(84, a), a, 8});
            load = 0x02130000;
        }
        if (!o.data.empty()) load = o.data[0].address & ~0xfffu;
        if (syms.empty()) syms.push_back({data_name(o.module, load + 0x10), load + 0x10, 4});  // anchors the load address
        for (int k = 0; k < o.base_words; ++k) syms.push_back({typeinfo_name(o.module, k), load + 0x800 + 16 * u32(k), 12});
        module_file(b, o.module, 0x2000);
        b.rows(o.module, ov(o.module) + "_syms", syms, load);
        for (int k = 0; k < o.base_words; ++k)
            b.field(typeinfo_name(o.module, k), 8, o.module == 100 ? kPathBase : kActorBase, 0, true);
    }
    const u32 ov084[] = {0x02130ce8, 0x02130ce0, 0x02130cd0, 0x02130cc0, 0x02130cd8, 0x02130cc8, 0x02130cf0};
    for (u32 k = 0; k < 7; ++k) b.field(data_name(74, 0x0212292c), 4 * k, data_name(84, ov084[k]), 0, true);
    b.field(data_name(95, 0x021374a8), 0, d2(0x0210d974), 0, true);
    b.field(data_name(95, 0x021375a4), 0, data_name(63, 0x0211ec38), 0, true);
    b.field(data_name(98, 0x0213c388), 0, d2(0x0210d914), 0, true);
    b.field(data_name(98, 0x0213c388), 12, d2(0x0210d734), 0, true);
    b.field(data_name(98, 0x0213c4c8), 8, d2(0x0210d934), 0, true);
    b.field(data_name(102, 0x0214d70c), 0, d2(0x0210da18), 0, true);
    b.field(data_name(102, 0x0214d70c), 4, d2(0x0210da20), 0, true);
    b.field(data_name(102, 0x0214e190), 36, d2(0x0210d814), 0, true);
    b.field(data_name(62, 0x0211cee0), 0, d2(0x0210da18), 0, true);
    b.field(data_name(62, 0x0211cee0), 4, d2(0x0210da20), 0, true);
    b.field(data_name(91, 0x02134c38), 0, d2(0x0210d834), 0, true);
    b.field(data_name(91, 0x02134c38), 12, d2(0x0210d834), 0, true);

    // The level overlays: base words in their images, twinned in the module
    // part for 14 of them; and the images' other words at their own addresses.
    const std::pair<int, int> image_bases[] = {
        {9, 2},  {10, 1}, {12, 2}, {14, 1}, {15, 5}, {16, 3}, {17, 1}, {18, 2}, {21, 1}, {22, 6}, {23, 1}, {24, 1}, {25, 4},
        {26, 2}, {27, 2}, {29, 4}, {30, 1}, {32, 2}, {33, 2}, {35, 2}, {36, 4}, {43, 1}, {45, 2}, {52, 2}, {56, 1}};
    const std::set<int> twinned = {10, 12, 14, 15, 21, 22, 26, 27, 30, 36, 43, 45, 52, 56};
    const std::set<int> here = {17, 23, 24, 39, 43, 55, 58};  // the members, set up already
    for (auto& [n, count] : image_bases) {
        if (!here.count(n)) b.image(n);
        const std::string image = "port_" + ov(n) + "_image";
        if (n == 43) {
            b.field("_ZTI19daObjKm1_Ukishima_c", 8, kActorBase, 0, true);
            b.field(image, 0x02112278 - L, kActorBase, 0, true);
            continue;
        }
        if (n == 17) {  // a base word of the image that no symbol of the part holds
            b.field(image, 0x02111c04 - L, kActorBase, 0, true);
            continue;
        }
        std::vector<Sym> records;
        for (int k = 0; k < count; ++k) {
            const u32 at = L + 0x100 + 16 * u32(k);
            const char* target = n == 36 && k == 0 ? kPathBase : kActorBase;
            if (twinned.count(n)) {
                records.push_back({typeinfo_name(n, k), at, 12});
            }
            b.field(image, at + 8 - L, target, 0, true);
        }
        if (!records.empty()) {
            b.rows(n, ov(n) + "_syms", records, L);
            for (int k = 0; k < count; ++k)
                b.field(typeinfo_name(n, k), 8, n == 36 && k == 0 ? kPathBase : kActorBase, 0, true);
        }
    }
    struct At {
        int module;
        u32 address;
        std::string target;
    };
    const std::string gqs = data_name(91, 0x02134000);
    const std::vector<At> words = {
        {27, 0x02112730, d2(0x0210da40)}, {27, 0x02112734, d2(0x0210d9a0)}, {27, 0x02112738, d2(0x0210d9c0)},
        {27, 0x02112a90, d2(0x0210da40)}, {27, 0x02112a94, d2(0x0210d9a0)}, {27, 0x02112a98, d2(0x0210d9c0)},
        {30, 0x02114218, d2(0x0210da40)}, {30, 0x0211421c, d2(0x0210d9a0)}, {30, 0x02114220, d2(0x0210d9c0)},
        {30, 0x021145b0, d2(0x0210da40)}, {30, 0x021145b4, d2(0x0210d9a0)}, {30, 0x021145b8, d2(0x0210d9c0)},
        {55, 0x02111348, d2(0x0210ebb8)}, {55, 0x0211134c, d2(0x0210eb20)}, {55, 0x02111350, d2(0x0210eaa0)},
        {55, 0x0211182c, d2(0x0210ebb8)}, {55, 0x02111830, d2(0x0210eb20)}, {55, 0x02111834, d2(0x0210e8d0)},
        {55, 0x02111838, d2(0x0210ebd8)}, {55, 0x0211183c, d2(0x0210eaa0)},
        {25, 0x021121f0, d2(0x0210d9f0)}, {25, 0x021125a4, d2(0x0210d9f0)}, {36, 0x0211236c, d2(0x0210d9f0)},
        {36, 0x02112524, d2(0x0210d9f0)}, {18, 0x02112a3c, d2(0x0210d754)},
        {25, 0x02111920, gqs},            {25, 0x02111990, gqs},            {25, 0x02111d38, gqs},
    };
    for (const At& w : words) b.field("port_" + ov(w.module) + "_image", w.address - L, w.target, 0, true);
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
    cross_modules(b);
    // The parts in blob order: ascending module, an image part before its _syms part.
    std::stable_sort(b.m.set.layout.begin(), b.m.set.layout.end(), [](const ModRow& x, const ModRow& y) {
        auto key = [](const ModRow& r) { return std::pair{std::stoi(r.part.substr(2, 3)), r.part.size() > 5}; };
        return key(x) < key(y);
    });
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
        const u32 load = b.load.at(p.module);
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
