/*
 * Builds one made-up members set: symbol layouts, source bytes, pointer fields and the pointer
 * rows derived from them, with addresses, counts and names fixed in code and filler bytes from a
 * repeatable mix. members_set() runs make() on first use, and make() passes a single Builder
 * through the module functions. A module function registers its symbols before it adds fields,
 * because a field looks up both of its names in the Builder. cross_modules() runs last, since it
 * joins symbols that the other functions registered and reads the base records that course()
 * collected. make() then orders the layout, turns the fields into words inside the source bytes
 * and has the tables written.
 */
#include "tests/hosting/modules/members/synthetic_members.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <cstring>

#include "hosting/modules/level_overlay.h"

namespace {

// Mixes the seed and the index with wrapping 64-bit arithmetic and keeps the low byte, so the same
// module and offset give the same byte in any run. Callers pass the module number as the seed,
// which gives the modules different filler.
u8 pattern(u64 seed, u64 k) {
    u64 x = k * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull + 11;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return u8(x);
}

// Pads to three digits, so ov(7) is "ov007". make() reads the digits back from positions 2 to 4 of
// a part name, so the width must stay.
std::string ov(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "ov%03d", n);
    return b;
}

// Puts the console address in the name, as in data_ov043_02111b08. Code that knows an address can
// therefore name its symbol without a lookup, provided a symbol was registered starting at exactly
// that address.
std::string data_name(int module, u32 address) {
    char b[32];
    std::snprintf(b, sizeof b, "data_ov%03d_%08x", module, address);
    return b;
}

// A symbol covers [address, address + size) in console addresses. An empty name marks a stretch
// that must stay free: the layout functions treat it as occupied, and it gets no row.
struct Sym {
    std::string name;
    u32 address;
    u64 size;
};

// Splits [a, b) into `k` symbols that start on 4-byte boundaries (the first at a).
void split(std::vector<Sym>& out, int module, u32 a, u32 b, int k) {
    // The first start is `a` as given, even when it is not 4-aligned; the later ones are rounded
    // down to a multiple of 4.
    std::vector<u32> starts{a};
    for (int i = 1; i < k; ++i) {
        // The product is taken in 64 bits, so a long stretch cannot overflow it. For the 236 bytes
        // from 0x02103340 split in 8, i = 1 gives 29, rounded down to +28, and i = 2 gives 59,
        // rounded down to +56.
        u32 s = (a + u32(u64(b - a) * u64(i) / u64(k))) & ~3u;
        // A start that does not move past the one before is dropped, so a short stretch can give
        // fewer than `k` symbols: 4 bytes split in two put the second start at +2, which rounds
        // back to the first.
        if (s > starts.back() && s < b) starts.push_back(s);
    }
    // A symbol runs up to the next start and the last one up to `b`, so the stretch is covered
    // without gaps whatever the rounding did.
    for (std::size_t i = 0; i < starts.size(); ++i)
        out.push_back({data_name(module, starts[i]), starts[i], (i + 1 < starts.size() ? starts[i + 1] : b) - starts[i]});
}

// Spreads `k` symbols over the stretches in proportion to their lengths, at
// least one each.
void fill_stretches(std::vector<Sym>& out, int module, const std::vector<std::pair<u32, u32>>& stretches, int k) {
    // The total is the divisor of the shares below, so the stretches must not be empty.
    u64 total = 0;
    for (auto& [a, b] : stretches) total += b - a;
    std::vector<int> n;
    int given = 0;
    for (auto& [a, b] : stretches) {
        // The share is rounded down and then raised to one, so a stretch shorter than its share
        // still gets a symbol. With many short stretches the sum can pass `k`; nothing takes the
        // surplus back.
        n.push_back(std::max<int>(1, int(u64(k) * (b - a) / total)));
        given += n.back();
    }
    // Rounding down usually leaves symbols over, and they go round the stretches of 64 bytes or
    // more, one per turn. When there is a shortfall, at least one stretch must be that long for
    // the loop to end.
    for (std::size_t i = 0; given < k; i = (i + 1) % n.size())
        if (stretches[i].second - stretches[i].first >= 64) ++n[i], ++given;
    // split() may still drop starts that round together, so the count asked for here is an upper
    // limit for a stretch.
    for (std::size_t i = 0; i < stretches.size(); ++i) split(out, module, stretches[i].first, stretches[i].second, n[i]);
}

// The stretches of [a, b) that no symbol of `fixed` covers, minus [hole, hole_end).
std::vector<std::pair<u32, u32>> uncovered(const std::vector<Sym>& fixed, u32 a, u32 b, u32 hole, u32 hole_end) {
    std::vector<Sym> s = fixed;
    // The hole joins the sorted list as an unnamed symbol, so the sweep below leaves it out like
    // any covered range.
    s.push_back({"", hole, hole_end - hole});
    std::sort(s.begin(), s.end(), [](auto& x, auto& y) { return x.address < y.address; });
    std::vector<std::pair<u32, u32>> out;
    // `at` is the end of what is covered so far. A symbol that starts beyond it leaves a free
    // stretch between the two.
    u32 at = a;
    for (const Sym& x : s) {
        // Stopping here relies on the sort: later symbols start at or after `b` too.
        if (x.address >= b) break;
        if (x.address > at) out.push_back({at, x.address});
        // The maximum keeps `at` from moving back when a symbol ends before `a` or lies inside one
        // already passed.
        at = std::max<u32>(at, x.address + u32(x.size));
    }
    if (at < b) out.push_back({at, b});
    return out;
}

// The state the module functions share. rows() and image() register symbols under their names, and
// field() accepts registered names alone, so a function must add its rows first. Names are keys
// across all modules, and registering one again replaces its address and owner.
struct Builder {
    MembersSet m;
    std::map<std::string, u32> address;  // every symbol's console address
    // The module that registered a name. field() takes a field's owner from here, and make() takes
    // the module a pointer leads into.
    std::map<std::string, int> module_of;

    // make() subtracts this address from a field's console address to find the word in the
    // module's source bytes. A second call for the same module must therefore pass the same load
    // address.
    std::map<int, u32> load;  // every module's load address

    // Adds the symbols of one part in the order given, which becomes their order in the layout.
    // `at` is the console address of the source's first byte, so no symbol may lie below it: the
    // offset is unsigned and would wrap.
    void rows(int module, const std::string& part, const std::vector<Sym>& syms, u32 at) {
        // The map is written before the next line declares a local of the same name, which hides
        // it for the rest of the method.
        load[module] = at;
        const u32 load = at;
        for (const Sym& s : syms) {
            // The offset in the source is the distance from the load address: with a load address
            // of 0x02108000, the symbol at 0x021089ec is at 0x9ec. A zero-initialised symbol gets
            // an offset past the source's last byte.
            m.set.layout.push_back({part, s.name, s.size, ov(module), s.address - load});
            address[s.name] = s.address;
            module_of[s.name] = module;
        }
    }
    // Makes a level overlay's whole image one symbol at offset 0. The module must have a shape,
    // since its size comes from there.
    void image(int module) {
        const LevelOverlayShape* shape = level_overlay_shape(module);
        std::vector<u8> bytes(shape->image_bytes);
        for (u64 k = 0; k < bytes.size(); ++k) bytes[k] = pattern(module, k);
        // The module's _syms rows read from this same source, so a word patched here later shows
        // both in the image and in the symbol that covers it.
        m.set.sources[ov(module)] = bytes;
        const std::string name = "port_" + ov(module) + "_image";
        m.set.layout.push_back({ov(module), name, shape->image_bytes, ov(module), 0});
        // The symbols of the module's _syms part are registered with this same base, which keeps
        // the two parts' offsets in step.
        load[module] = kLevelOverlayBase;
        address[name] = kLevelOverlayBase;
        module_of[name] = module;
    }
    // Records that the word at `f` + `offset` points at `t` + `addend`. A name that is not
    // registered yet makes at() throw, so a misspelt name or a wrong order stops the set from
    // being built.
    void field(const std::string& f, u32 offset, const std::string& t, u32 addend, bool cross = false) {
        // The last value is the word as the cartridge holds it: the target's console address plus
        // the addend. For overlay 0's handle 0 that is 0x020aa4e0 + 0.
        m.fields.push_back({module_of.at(f), f, offset, t, addend, cross, address.at(t) + addend});
    }
};

// The module's word at console address `at` holds `value` on the cartridge.
void put_word(std::vector<u8>& source, u32 load, u32 at, u32 value) {
    // `at` must not be below `load`; both are 32-bit, so the difference would wrap to a large
    // offset.
    const u64 k = at - load;
    if (k + 4 > source.size()) return;  // past the file's bytes: zero on the cartridge
    // Writes the word little-endian, byte by byte: 0x020aa4e0 becomes e0 a4 0a 02. This works at
    // unaligned offsets as well.
    for (int i = 0; i < 4; ++i) source[k + i] = u8(value >> (8 * i));
}

// Overlay 0: the path-name block, then the path-pointer table.
constexpr u32 kOv0Load = 0x020aa420, kOv0Block = 0x020aa4e0, kOv0Table = 0x020bd4b8;
// The three parts adjoin: 0x020aa420 + 192 is the block's address, 0x020aa4e0, and 77784 bytes
// further is the table at 0x020bd4b8. A change to one number needs the others changed with it.
constexpr u32 kOv0BlockBytes = 77784, kOv0Paths = 2058;

// Gives each handle a path in the block and a field in the table that points at it. The table's
// words stay zero here; make() fills them in from the fields.
void overlay0(Builder& b) {
    // The block starts out zeroed, which is what ends the paths: they are copied in without a
    // terminator.
    std::vector<u8> file(192 + kOv0BlockBytes + 4 * kOv0Paths, 0);
    for (u32 k = 0; k < 192; ++k) file[k] = pattern(0, k);
    // The paths in the block: 4-aligned, 16 to 72 bytes apart, the last 72
    // bytes before the block's end.
    std::vector<u32> step(kOv0Paths - 1, 36);
    // With 915 steps of 40, 1137 of 36 and the five set below, which add up to 180, the steps
    // total 36600 + 40932 + 180 = 77712. That is 72 less than the block's 77784 bytes, so the last
    // path starts 72 bytes before the end.
    for (u32 i = 5; i < 5 + 915; ++i) step[i] = 40;
    // The smallest step must hold a path with its terminator: "/p/0000.bin" is 11 characters, so
    // 12 bytes of the 16.
    step[0] = 16, step[1] = 56, step[2] = 72, step[3] = 20, step[4] = 16;
    std::vector<u32> at{0};
    // Running sums of the steps: 2057 steps give 2058 starts, beginning 0, 16, 72, 144, 164, 180.
    for (u32 s : step) at.push_back(at.back() + s);
    // The table is listed before the block although its address is higher. The layout keeps the
    // order given here, and offsets come from the addresses.
    b.rows(0, "ov000_syms", {{"data_ov000_020bd4b8", kOv0Table, 4 * kOv0Paths}, {"port_ov000_gap_020aa4e0", kOv0Block, kOv0BlockBytes}},
           kOv0Load);
    for (u32 n = 0; n < kOv0Paths; ++n) {
        char path[16];
        std::snprintf(path, sizeof path, "/p/%04u.bin", n);
        b.m.paths.push_back(path);
        // 5 has no common factor with 2058, so the index visits each start exactly once. Handle 1
        // takes start 5, at offset 180, and handle 412 wraps round to start 2.
        const u32 offset = at[(n * 5) % kOv0Paths];  // every handle its own path, not in block order
        std::copy(path, path + std::strlen(path), file.begin() + 192 + offset);
        // The addend carries the path's place, since the block is a single symbol: handle 1's word
        // is 0x020aa4e0 + 180 = 0x020aa594 on the console.
        b.field("data_ov000_020bd4b8", 4 * n, "port_ov000_gap_020aa4e0", offset);
    }
    // The source is stored complete but for the table's words, which make() writes into this copy.
    b.m.set.sources["ov000"] = file;
}

// The common module: a word, and the typeinfo record the level overlays' actor
// classes derive from.
void common(Builder& b) {
    // The size must also cover the symbols that cross_modules() adds to this module; the highest
    // of them ends at 0x0210ebe0, and the file reaches 0x0210f000.
    std::vector<u8> file(0x7000);
    for (u64 k = 0; k < file.size(); ++k) file[k] = pattern(2, k);
    b.m.set.sources["ov002"] = file;
    // The 12-byte record must be registered here, early, because actors() already points at it by
    // name.
    b.rows(2, "ov002", {{"data_ov002_02108000", 0x02108000, 16}, {"port_ov002_gap_021089ec", 0x021089ec, 12}}, 0x02108000);
}

// The load address lies 0x40 bytes below the first symbol. The hole is 8 bytes long, and the
// symbol at 0x020d7dac ends exactly where it begins.
constexpr u32 kOv007Base = 0x020ccb54, kOv007Load = kOv007Base - 0x40, kOv007Hole = 0x020d7db8;
// The file's bytes stop at this address. Symbols from here on are zero-initialised and have no
// bytes in the source.
constexpr u32 kOv007TailStart = 0x02103340;

// Lays out module 7 with 716 symbols and 667 fields. Symbols that hold or receive a particular
// pointer are put at chosen addresses first, then filler covers the stretches between them.
void title(Builder& b) {
    std::vector<Sym> fixed, all;
    // Leaving the name out names the symbol by its address, which lets the field code below refer
    // to it by that address.
    auto put = [&](u32 a, u64 size, std::string name = "") {
        fixed.push_back({name.empty() ? data_name(7, a) : name, a, size});
    };
    // First run.
    for (u32 k = 0; k < 10; ++k) put(kOv007Base + 4 * k, 4);
    put(0x020ccb7c, 1);
    // This symbol starts at an odd address on purpose: its pointers begin at offset 3, which is
    // 0x020ccb80 and 4-aligned.
    put(0x020ccb7d, 71);
    const u32 rec24[] = {0x020cd9b4, 0x020cd9e4, 0x020cda14, 0x020cda2c, 0x020cda5c, 0x020cdabc, 0x020cdb04};
    const u32 rec56[] = {0x020ce6cc, 0x020ce73c, 0x020ce854, 0x020ce8c4};
    const u32 rec84[] = {0x020cf024, 0x020cf078, 0x020cf0cc};
    for (u32 a : rec24) put(a, 24);
    for (u32 a : rec56) put(a, 56);
    for (u32 a : rec84) put(a, 84);
    put(0x020d0f0c, 3);
    // Starts at 0x020d0f0f, right after the 3-byte symbol. It becomes the target of a field below,
    // so one of the pointer values is not 4-aligned.
    put(0x020d0f0f, 5);
    put(0x020d403c, 13640);
    // Word counts of six groups, 185 words together. The same counts size one word list and three
    // pointer lists per group, so changing one moves the lists after it.
    const u32 group_words[] = {30, 34, 37, 20, 32, 32};
    std::vector<u32> word_lists;
    u32 at = 0x020d7584;
    for (u32 w : group_words) {
        // The start is kept before the cursor moves on; the fields below find the list by it.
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
    // The 18 lists follow one another from 0x020d7f0c, group by group. With 3 * 185 words they
    // take 2220 bytes and end at 0x020d87b8.
    std::vector<std::vector<u32>> lists(6);  // per group, its three pointer lists
    at = 0x020d7f0c;
    for (u32 g = 0; g < 6; ++g)
        for (u32 c = 0; c < 3; ++c) {
            lists[g].push_back(at);
            put(at, 4 * group_words[g]);
            at += 4 * group_words[g];
        }
    // `at` goes on from the end of the last pointer list, so the files of these three lists follow
    // without a gap.
    std::vector<u32> files556, files50, files_ec8;
    for (u32 k = 0; k < 6; ++k, at += 556) files556.push_back(at), put(at, 556);
    for (u32 size : {348u, 512u, 1024u, 2048u, 2960u, 3344u}) files50.push_back(at), put(at, size), at += size;
    // 1774 is not a multiple of 4, so the files after it start on 2-byte boundaries; the free
    // stretch behind them does as well.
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
    // The three symbols adjoin, 0x600 bytes apart, and end at 0x02104b98, where the last filler
    // stretch of the tail starts.
    for (u32 a : {0x02103998u, 0x02103f98u, 0x02104598u}) put(a, 1536);
    put(0x02104c28, 24);

    all = fixed;
    // The stretch whose symbols serve as targets for most of the pointers. It needs enough symbols
    // of 4 to 308 bytes for the 435 names used below.
    const u32 region_a = 0x020ccca4, region_a_end = 0x020d0060;
    fill_stretches(all, 7, uncovered(fixed, region_a, region_a_end, kOv007Hole, kOv007Hole + 8), 440);
    // What is left of the first run, before the region and between the region and the hole, shares
    // 30 symbols in one call.
    std::vector<std::pair<u32, u32>> first_rest = uncovered(fixed, kOv007Base, region_a, kOv007Hole, kOv007Hole + 8);
    for (auto s : uncovered(fixed, region_a_end, kOv007Hole, kOv007Hole, kOv007Hole + 8)) first_rest.push_back(s);
    fill_stretches(all, 7, first_rest, 30);
    // The tail's stretches are given by hand, as the spaces between the fixed symbols there: up to
    // 0x0210342c, from 0x02103430 to 0x02103998 and from 0x02104b98 to 0x02104c28.
    fill_stretches(all, 7, {{0x02103340, 0x0210342c}}, 8);
    fill_stretches(all, 7, {{0x02103430, 0x02103998}}, 40);
    fill_stretches(all, 7, {{0x02104b98, 0x02104c28}}, 6);
    // The second run takes whatever count is missing from 716, so it must be filled last, after
    // every other call has added its symbols.
    const int second = 716 - int(all.size());
    fill_stretches(all, 7, uncovered(fixed, kOv007Hole + 8, kOv007TailStart, kOv007Hole, kOv007Hole + 8), second);
    // The fixed symbols and the filler were appended call by call; the sort brings both the rows
    // and the list of targets below into console order.
    std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.address < y.address; });

    // The source ends at the tail's start. Rows for the tail are still added, with offsets beyond
    // the source's size.
    std::vector<u8> file(kOv007TailStart - kOv007Load);
    for (u64 k = 0; k < file.size(); ++k) file[k] = pattern(7, k);
    b.m.set.sources["ov007"] = file;
    b.rows(7, "ov007_syms", all, kOv007Load);

    // The 667 fields.
    std::vector<std::string> region;  // 4- to 308-byte symbols of the first run between region_a and its end
    // The records at chosen addresses are left out, so the general targets taken from `region` are
    // filler and not records that hold pointers themselves.
    std::set<u32> records(std::begin(rec24), std::end(rec24));
    records.insert(std::begin(rec56), std::end(rec56));
    records.insert(std::begin(rec84), std::end(rec84));
    for (const Sym& s : all)
        if (s.address >= region_a && s.address < region_a_end && !records.count(s.address) && s.size >= 4 &&
            s.size <= 308)
            region.push_back(s.name);
    auto d = [](u32 a) { return data_name(7, a); };
    // Nine pointers 8 bytes apart, at offsets 3 to 67; the last one ends exactly at the symbol's
    // 71st byte. They lead to the first eight one-word symbols, the ninth to the first again.
    for (u32 k = 0; k < 9; ++k) b.field(d(0x020ccb7d), 3 + 8 * k, d(kOv007Base + 4 * (k % 8)), 0);
    for (u32 r = 0; r < 7; ++r) {
        for (u32 k = 0; k < 3; ++k) b.field(d(rec24[r]), 4 + 4 * k, region[(r * 3 + k) * 7 % region.size()], 0);
        // The last word leads to a larger record: odd r picks one of 56 bytes, even r one of 84.
        // For r = 5 that is rec56[1], for r = 4 it is rec84[1].
        b.field(d(rec24[r]), 20, r % 2 ? d(rec56[r % 4]) : d(rec84[r % 3]), 0);
    }
    for (u32 a : rec56) b.field(d(a), 4, d(0x020d7e18), 0), b.field(d(a), 32, d(0x020d7e20), 0);
    // An 84-byte record is three units of 28 bytes with a pointer at +4 in each, so the offsets
    // are 4, 32 and 60.
    for (u32 a : rec84)
        for (u32 k = 0; k < 3; ++k) b.field(d(a), 4 + 28 * k, d(0x020d7e00 + 8 * k), 0);
    const u32 e28[] = {0x020ea6ec, 0x020e2204, 0x020e6478, 0x020f295c};
    for (u32 k = 0; k < 4; ++k) b.field(d(0x020d7e28), 4 * k, d(e28[k]), 0);
    for (u32 k = 0; k < 6; ++k) b.field(d(0x020d7e38), 4 * k, d(files556[k]), 0);
    for (u32 k = 0; k < 6; ++k) b.field(d(0x020d7e50), 4 * k, d(files50[k]), 0);
    for (u32 g = 0; g < 6; ++g) b.field(d(0x020d7e68), 4 * g, d(word_lists[g]), 0);
    for (u32 c = 0; c < 3; ++c)
        for (u32 g = 0; g < 6; ++g) b.field(d(0x020d7e80 + 24 * c), 4 * g, d(lists[g][c]), 0);
    // The first word of this symbol stays filler; the pointers take offsets 4 to 16.
    for (u32 k = 0; k < 4; ++k) b.field(d(0x020d7ec8), 4 + 4 * k, d(files_ec8[k]), 0);
    for (u32 k = 0; k < 9; ++k) b.field(d(0x020d7ee8), 4 * k, d(rec24[k % 7]), 0);
    // Counts on through all 18 lists, 3 * 185 = 555 words. Their targets repeat after 435, so word
    // 435 points where word 0 does. Together with the 112 other fields this makes the 667.
    u32 word = 0;
    for (u32 g = 0; g < 6; ++g)
        for (u32 c = 0; c < 3; ++c)
            for (u32 k = 0; k < group_words[g]; ++k, ++word)
                b.field(d(lists[g][c]), 4 * k, region[word % 435], 0);
    // The addend is 0 although the target's address is odd: the odd address belongs to the symbol
    // itself.
    b.field(d(0x020ea6ec), 14044, d(0x020d0f0f), 0);
    // In a typeinfo record the word at +4 points at the type's name, so records and names are
    // paired here by their _ZTI and _ZTS names.
    b.field("_ZTI9dScQVNT_c", 4, "_ZTS9dScQVNT_c", 0);
    b.field("_ZTIN9dScQVNT_c15graphCallback_cE", 4, "_ZTSN9dScQVNT_c15graphCallback_cE", 0);
    b.field(d(0x02103290), 28, "_ZTIN9dScQVNT_c15graphCallback_cE", 0);
    // The name symbol is longer than its text and ends with the words that precede a method table.
    // Its last word, at 36 of 40 bytes, leads back to the class's record.
    b.field("_ZTSN9dScQVNT_c15graphCallback_cE", 36, "_ZTI9dScQVNT_c", 0);
}

// Offsets in ov043_symbols() count from here, so data_ov043_02111b08 is the symbol at offset 8.
constexpr u32 kOv043Base = 0x02111b00;

// Lists the module's symbols at set offsets, with no filler between them: the ranges left out,
// such as 1976 to 2104, belong to no symbol of the part.
std::vector<Sym> ov043_symbols() {
    std::vector<Sym> s;
    const u32 starts[] = {0,    4,    8,    16,   20,   24,   36,   52,   68,   96,   112,  128,  144,
                          160,  176,  192,  224,  256,  288,  320,  352,  384,  416,  456,  480,  504,
                          528,  552,  576,  608,  640,  672,  704,  768,  832,  896,  960,  1024, 1088,
                          1152, 1232, 1296, 1360, 1424, 1488, 1552, 1616, 1680, 1744, 1808, 1904};
    // A symbol ends where the next one starts. The last number, 1904, is an end alone, so the 51
    // numbers give 50 symbols.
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
    // The sizes add up to 88 bytes; with 11 * 12, 11 * 8 and a last 12 the records take 320 bytes,
    // which leads from 2784 to 3104.
    const u32 sizes[] = {12, 12, 8, 8, 8, 12, 12, 8, 8};
    for (u32 size : sizes) at(offset, size), offset += size;
    for (u32 k = 0; k < 11; ++k) at(offset, 12), offset += 12;
    for (u32 k = 0; k < 11; ++k) at(offset, 8), offset += 8;
    at(offset, 12);
    return s;
}

// The stores of tools/tablegen/game/relinks.tsv for one module.
struct Listed {
    // Both names must be registered in the Builder before a row is turned into a field, since
    // field() looks them up.
    const char* field;
    u32 offset;
    const char* target;
    // Added to the target's address: the third row of module 17 gives 0x021114b8 + 36 =
    // 0x021114dc.
    u32 addend;
};
// Some symbols overlap, so a word can be listed under two names. port_ov017_gap_02111a18 + 12 and
// port_ov017_gap_02111a10 + 20 are both 0x02111a24. Such rows must agree on the target, because
// make() keeps one value per word.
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
// The names must match what ov043_symbols() makes from its offsets: moving a symbol there changes
// its name, and the lookup of the old name then throws.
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

// Sets up seven level overlays. For each, the image comes first because it creates the source
// bytes, then the symbols over those bytes, and then the listed pointers where the module has
// some.
void small_overlays(Builder& b) {
    const u32 L = kLevelOverlayBase;
    b.image(17);
    // The rows need not be sorted or apart: the symbol at 0x02111a10 is 24 bytes long and reaches
    // over the one at 0x02111a18. Both are views of the same source bytes.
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
    // No field is added here. The image of this module, like that of module 24, gets a base word
    // later in cross_modules().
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
    // Neither this module nor module 58 gets a field, here or in cross_modules(), so their bytes
    // stay the filler from image().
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
    // Replaces any source the module had, so it belongs before make() patches pointer words into
    // the bytes. `size` counts from the load address, not from the first symbol.
    std::vector<u8> bytes(size);
    for (u64 k = 0; k < size; ++k) bytes[k] = pattern(module, k);
    b.m.set.sources[ov(module)] = bytes;
}

// A made-up typeinfo record's name for module `module`, class k.
std::string typeinfo_name(int module, int k) {
    // The 11 in the name is the length of the text after it: daX060_01_c has 11 characters. That
    // holds for three digits of module and two of class.
    char b[32];
    std::snprintf(b, sizeof b, "_ZTI11daX%03d_%02d_c", module, k);
    return b;
}

// common() registers its rows with the same address. Both must agree, because the second
// registration overwrites the module's load address.
constexpr u32 kOv002Load = 0x02108000;
// Registered by common(), so any module function that runs after it can point here.
const char* const kActorBase = "port_ov002_gap_021089ec";
// Registered in cross_modules(), so a field that targets it can be added there alone, after the
// module's second set of rows.
const char* const kPathBase = "port_ov002_gap_0210af0c";

// ---- Modules laid out at exact counts: fixed symbols where their role needs
// an address, the rest spread over what is left, holes kept free.

[[noreturn]] void fail(const std::string& why) {
    // A layout that does not come out at its exact counts ends the process with a message, so no
    // test runs on a set with wrong sizes. Being marked as not returning, it also lets place() and
    // holder() end without a value.
    std::fprintf(stderr, "members set: %s\n", why.c_str());
    std::abort();
}

// Where a symbol of [a, b) may start: a and every 4-aligned address inside.
std::vector<u32> starts_in(u32 a, u32 b) {
    // The length of this list is the most symbols a stretch can take. For a stretch that starts at
    // an address ending in 2, the next start is 2 bytes on; for an aligned one it is 4 bytes on.
    std::vector<u32> s{a};
    for (u32 x = (a + 4) & ~3u; x < b; x += 4) s.push_back(x);
    return s;
}

// The stretches of [a, b) that nothing of `taken` covers.
std::vector<std::pair<u32, u32>> free_in(std::vector<Sym> taken, u32 a, u32 b) {
    // `taken` is a copy, so the caller's order is left as it was. place_named() and bodies()
    // depend on the last element of their own lists.
    std::sort(taken.begin(), taken.end(), [](auto& x, auto& y) { return x.address < y.address; });
    std::vector<std::pair<u32, u32>> out;
    u32 at = a;
    for (const Sym& x : taken) {
        if (x.address >= b) break;
        // Skips what ends at or before the sweep position: symbols below `a`, and those covered by
        // an earlier one.
        if (x.address + x.size <= at) continue;
        if (x.address > at) out.push_back({at, x.address});
        at = std::max<u32>(at, x.address + u32(x.size));
    }
    if (at < b) out.push_back({at, b});
    return out;
}

// Exactly `k` symbols over the stretches, each stretch at least one.
void spread(std::vector<Sym>& out, int module, const std::vector<std::pair<u32, u32>>& st, int k) {
    // With no free stretch, a count of zero is fine and any other count, a negative one included,
    // is an error: the fixed symbols already fill the range.
    if (st.empty()) {
        if (k) fail(ov(module) + ": no room for " + std::to_string(k) + " symbols");
        return;
    }
    std::vector<int> cap, n;
    u64 total = 0;
    // Capacity is counted in possible starts, so a stretch of 2 bytes can hold one symbol and a
    // stretch of 12 aligned bytes three.
    for (auto [a, b] : st) cap.push_back(int(starts_in(a, b).size())), total += b - a;
    int sum = 0;
    for (std::size_t i = 0; i < st.size(); ++i) {
        // A proportional first guess, rounded down and kept between one symbol and the stretch's
        // capacity. The two loops below bring the sum to exactly `k`.
        int want = int(u64(k) * (st[i].second - st[i].first) / total);
        n.push_back(std::clamp(want, 1, cap[i]));
        sum += n.back();
    }
    auto len = [&](std::size_t i) { return double(st[i].second - st[i].first); };
    // Adds the missing symbols one at a time where the bytes per symbol are highest. Of 100 bytes
    // with two symbols and 40 bytes with one, the first gets the next symbol, since 50 is more
    // than 40. Full stretches are passed over.
    while (sum < k) {
        int best = -1;
        for (std::size_t i = 0; i < st.size(); ++i)
            if (n[i] < cap[i] && (best < 0 || len(i) / n[i] > len(best) / n[best])) best = int(i);
        if (best < 0) fail(ov(module) + ": no room for " + std::to_string(k) + " symbols");
        ++n[best], ++sum;
    }
    // Takes surplus symbols away where they are smallest, leaving one in a stretch. More stretches
    // than symbols cannot work and ends in fail().
    while (sum > k) {
        int best = -1;
        for (std::size_t i = 0; i < st.size(); ++i)
            if (n[i] > 1 && (best < 0 || len(i) / n[i] < len(best) / n[best])) best = int(i);
        if (best < 0) fail(ov(module) + ": " + std::to_string(st.size()) + " stretches for " + std::to_string(k) + " symbols");
        --n[best], --sum;
    }
    for (std::size_t i = 0; i < st.size(); ++i) {
        const std::vector<u32> c = starts_in(st[i].first, st[i].second);
        std::vector<u32> at;
        // Picks starts at even steps through the list. Twelve starts for five symbols give the
        // indices 0, 2, 4, 7 and 9. As the count never exceeds the starts, no index repeats, and
        // index 0 makes sure the stretch's first byte is covered.
        for (int j = 0; j < n[i]; ++j) at.push_back(c[std::size_t(j) * c.size() / std::size_t(n[i])]);
        for (std::size_t j = 0; j < at.size(); ++j)
            out.push_back({data_name(module, at[j]), at[j], (j + 1 < at.size() ? at[j + 1] : st[i].second) - at[j]});
    }
}

// [a, b) holds `k` symbols, the fixed ones among them included.
struct Region {
    // A fixed symbol belongs to the region in which it starts. The count may not be lower than the
    // fixed symbols in it plus one for each free stretch.
    u32 a, b;
    int k;
};

// The description of a module's image for lay_out(): what lies where, how many symbols a region
// has, and how many there are in all. lay_out() also writes its filler back into it.
struct Exact {
    int module = 0;
    u32 base = 0, end = 0;                   // the image
    // Ranges that must belong to no laid symbol. They count as occupied during the layout and are
    // added to the byte total when it is checked.
    std::vector<std::pair<u32, u32>> holes;  // (address, bytes)
    std::vector<Sym> fixed;
    // The regions must not overlap: a region's count considers the fixed symbols, not what an
    // earlier region put there.
    std::vector<Region> regions;
    int symbols = 0;  // gap symbols not counted
    // Callers use these as pointer targets or as room for made-up fields, because no fixed role is
    // tied to them.
    std::vector<Sym> generated;  // out: the spread ones
};

// Fills an image so that symbols and holes cover it and the counts come out exactly. The regions
// are filled first, the rest of the image takes the remaining count, and the result is checked
// before it is returned in address order.
std::vector<Sym> lay_out(Exact& e) {
    std::vector<Sym> taken = e.fixed;
    // Holes enter without a name, which is how they are told from symbols when the result is
    // gathered.
    for (auto [a, n] : e.holes) taken.push_back({"", a, n});
    for (const Region& r : e.regions) {
        int in = 0;
        for (const Sym& s : e.fixed) in += s.address >= r.a && s.address < r.b;
        std::vector<Sym> here;
        // Asks for the region's count less the fixed symbols already in it. A region of 27 with
        // six fixed ones gets 21 new ones.
        spread(here, e.module, free_in(taken, r.a, r.b), r.k - in);
        // The new symbols become occupied space at once, so the later pass over the whole image
        // does not fill the region again.
        for (const Sym& s : here) taken.push_back(s), e.generated.push_back(s);
    }
    std::vector<Sym> rest;
    // `taken` holds the holes too, so they are subtracted to get the number of symbols placed so
    // far. What is missing from the total goes into the space that no region claimed.
    spread(rest, e.module, free_in(taken, e.base, e.end), e.symbols - int(taken.size() - e.holes.size()));
    for (const Sym& s : rest) taken.push_back(s), e.generated.push_back(s);
    std::vector<Sym> all;
    for (const Sym& s : taken)
        if (!s.name.empty()) all.push_back(s);
    std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.address < y.address; });
    // With no overlap between neighbours, the right count, the first symbol at the base and the
    // bytes of symbols and holes adding up to the image's length, the layout has neither a gap nor
    // a symbol too many.
    u64 bytes = 0, hole_bytes = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        bytes += all[i].size;
        if (i && all[i].address < all[i - 1].address + all[i - 1].size) fail(all[i].name + " overlaps " + all[i - 1].name);
    }
    for (auto [a, n] : e.holes) hole_bytes += n;
    if (int(all.size()) != e.symbols || bytes + hole_bytes != e.end - e.base || all.front().address != e.base)
        fail(ov(e.module) + ": laid out " + std::to_string(all.size()) + " symbols, " + std::to_string(bytes) + " bytes");
    return all;
}

// Places `size` bytes at the first 4-aligned address from `from` that nothing
// of `taken` covers, below `limit`.
u32 place(std::vector<Sym>& taken, u32 from, u32 limit, u64 size, const std::string& name) {
    // A first-fit search. The end of the placed range may reach `limit` but not pass it.
    for (u32 at = (from + 3) & ~3u; at + size <= limit; at += 4) {
        bool clear = true;
        for (const Sym& s : taken)
            if (at < s.address + s.size && s.address < at + size) {
                clear = false;
                // Jumps to just behind the symbol in the way, less the 4 that the loop adds. If
                // that symbol ends at an address ending in 1e, `at` becomes 1c and the next try is
                // at 20. The maximum keeps the search moving forward.
                at = std::max<u32>(at, ((s.address + u32(s.size) + 3) & ~3u) - 4);
                break;
            }
        if (clear) {
            // The new range is recorded, so the next call with the same list avoids it. Callers
            // also rely on it being the last element.
            taken.push_back({name, at, size});
            return at;
        }
    }
    fail("no room for " + name);
}

// `count` holes of `bytes` in all, evenly between [a, b), with the free bytes
// between them.
std::vector<std::pair<u32, u32>> even_holes(u32 a, u32 b, int count, u32 bytes) {
    std::vector<std::pair<u32, u32>> out;
    const u32 free = (b - a) - bytes;
    // The free bytes are cut into one piece more than there are holes, so the range neither begins
    // nor ends with a hole. For module 26, 6896 bytes with 1208 in 6 holes leave 5688 free: steps
    // of 812 and holes of 200 bytes.
    const u32 step = (free / u32(count + 1)) & ~3u, each = (bytes / u32(count)) & ~3u;
    u32 at = a;
    for (int i = 0; i < count; ++i) {
        at += step;
        // The last hole takes what the rounding left over: 1208 - 5 * 200 = 208 bytes in that
        // example.
        const u32 n = i + 1 < count ? each : bytes - each * u32(count - 1);
        out.push_back({at, n});
        at += n;
    }
    return out;
}

// Swaps the four-character _ZTI prefix for _ZTS, so `zti` must start with it.
std::string zts(const std::string& zti) { return "_ZTS" + zti.substr(4); }
// The name text is the symbol without its prefix, plus a terminator, rounded up to 4.
// _ZTI12daIGatchin_c leaves 14 characters, so 15 bytes with the terminator and 16 after rounding.
u32 name_bytes(const std::string& zti) { return (u32(zti.size() - 4 + 1) + 3) & ~3u; }

// Words for made-up pointer fields: 4-aligned words of the spread symbols below
// `file_end`, none of `used`, one per symbol first, then the next word of each.
std::vector<u32> spare_words(const std::vector<Sym>& generated, const std::set<u32>& used, u32 file_end, std::size_t count) {
    std::vector<u32> out;
    // Goes over all symbols for their first word before it takes a second word from any, so the
    // fields are spread widely. A count of zero skips the loop and gives an empty list.
    for (u32 word = 0; word < 16 && out.size() < count; ++word)
        for (const Sym& s : generated) {
            // A symbol may start off a 4-byte boundary; its first candidate is the first aligned
            // word inside it.
            const u32 first = (s.address + 3) & ~3u, at = first + 4 * word;
            // The word must lie wholly inside the symbol and before `file_end`. Past the file's
            // bytes put_word() would drop the value, and the field would have no word on the
            // cartridge.
            if (at + 4 > s.address + s.size || at + 4 > file_end || used.count(at)) continue;
            out.push_back(at);
            if (out.size() == count) break;
        }
    if (out.size() != count) fail("no room for " + std::to_string(count) + " made-up fields");
    return out;
}

// The name of the symbol of `syms` that holds console address `at`.
const Sym& holder(const std::vector<Sym>& syms, u32 at) {
    // Returns a reference into `syms`, so the list must outlive the use of the result. At an
    // address that nothing holds the process ends.
    for (const Sym& s : syms)
        if (at >= s.address && at < s.address + s.size) return s;
    fail("no symbol holds " + std::to_string(at));
}

// ---- The minigame framework (ov004) and menu (ov005).

constexpr u32 kOv004Base = 0x020b944c, kOv004Zero = 0x020beb60, kOv004End = 0x020bfec0;
// The order is that of the pointers, not of the addresses. cross_modules() writes the same five
// addresses in the same order into a table of module 6.
constexpr u32 kOv004LzBlocks[] = {0x020bcaa0, 0x020bdccc, 0x020bd074, 0x020be34c, 0x020bd698};  // by language

// Lays out module 4 and links its tables in chains: language tables point at the words of the
// pointer table, and these point at records. Fixed symbols stand where a pointer needs a known
// address.
void framework(Builder& b) {
    auto d = [](u32 a) { return data_name(4, a); };
    Exact e;
    e.module = 4, e.base = kOv004Base, e.end = kOv004End, e.symbols = 597;
    // Runs from 0x020b948c to 0x020b9e00, exactly up to the first word of the pointer table.
    e.holes = {{0x020b948c, 2420}};
    auto put = [&](u32 a, u64 n, std::string name = "") { e.fixed.push_back({name.empty() ? d(a) : name, a, n}); };
    // One symbol per word: 0x234 bytes make 141 symbols of 4 bytes, so each pointer of the table
    // can be a target by name.
    for (u32 a = 0x020b9e00; a < 0x020ba034; a += 4) put(a, 4);
    put(0x020ba5f4, 32), put(0x020ba944, 32);  // the records of the table's first and last words
    put(0x020bbf6c, 12, "_ZTI11dScMgBase_c");
    put(0x020bbf78, 12, "_ZTIN11dScMgBase_c15graphCallback_cE");
    put(0x020bbf84, 16, "_ZTS11dScMgBase_c");
    for (u32 k = 0; k < 7; ++k) put(0x020bbf94 + 20 * k, 20);
    put(0x020bc020, 28);
    put(0x020bc03c, 16);
    put(0x020bc04c, 36, "_ZTSN11dScMgBase_c15graphCallback_cE");
    put(0x020bc070, 80);
    put(0x020bc0c0, 144);
    // 56 tables of 20 bytes, five words each, end at 0x020bc6e8, where the 232-byte record begins.
    for (u32 k = 0; k < 56; ++k) put(0x020bc288 + 20 * k, 20);
    put(0x020bc6e8, 232);
    for (u32 a : {0x020bc828u, 0x020bc83cu, 0x020bca44u}) put(a, 20);
    put(0x020bca68, 20, "_ZTIN10dMgPsOpt_c11TouchIcon_cE");
    put(0x020bca7c, 8);
    put(0x020bca84, 28, "_ZTSN10dMgPsOpt_c11TouchIcon_cE");
    const std::pair<u32, u32> blocks[] = {{0x020bcaa0, 1492}, {0x020bd074, 1572}, {0x020bd698, 400},
                                          {0x020bd828, 1188}, {0x020bdccc, 1664}, {0x020be34c, 1696}};
    for (auto [a, n] : blocks) put(a, n);
    // Five records of 8 bytes; the table at 0x020bea14, right behind them, points at them from the
    // last to the first.
    for (u32 k = 0; k < 5; ++k) put(0x020be9ec + 8 * k, 8);
    put(0x020bea14, 20);
    put(0x020bea28, 160);
    put(0x020beac8, 152);
    put(0x020bebe8, 2048);
    put(0x020bf648, 924);
    put(0x020bfeb4, 12);
    // The second region counts 144 symbols for 141 records, because three records are cut in two.
    // The last region is the zero-initialised part.
    e.regions = {{0x020b944c, 0x020b948c, 3},  {0x020ba034, 0x020bbf4c, 144}, {0x020bbf4c, 0x020bbf6c, 4},
                 {0x020bc150, 0x020bc288, 39}, {0x020bc7d0, 0x020bca68, 93},  {kOv004Zero, kOv004End, 84}};
    const std::vector<Sym> all = lay_out(e);
    // The file holds 48620 bytes in front of the first symbol, so offsets in the source start
    // there and not at 0.
    const u32 load = kOv004Base - 48620;
    module_file(b, 4, kOv004Zero - load);  // the zero-initialised symbols lie past the file's bytes
    b.rows(4, "ov004_syms", all, load);

    // The pointer table: one word per record, every record once (a record cut
    // in two by its first symbol).
    std::vector<std::string> records;
    for (const Sym& s : all)
        if (s.address >= 0x020ba034 && s.address < 0x020bbf4c) records.push_back(s.name);
    // The cuts go from the highest index down, so erasing one does not shift the next. The inner
    // loop moves past the two records that the first and last words need, and 144 names become
    // 141.
    for (std::size_t cut : {100u, 60u, 20u}) {
        while (records[cut] == d(0x020ba5f4) || records[cut] == d(0x020ba944)) ++cut;
        records.erase(records.begin() + long(cut));  // the second symbol of a record cut in two
    }
    std::vector<std::string> order;
    // 53 has no common factor with 141, so each record appears once, in a scattered order.
    for (u32 i = 0; i < 141; ++i) order.push_back(records[(i * 53) % 141]);
    // The first word points at data_ov004_020ba944, the last at data_ov004_020ba5f4.
    auto swap_in = [](std::vector<std::string>& v, std::size_t at, const std::string& name) {
        // Exchanges two entries instead of overwriting one, so the list still names each target
        // once. The name must be in the list, since the result of the search is used unchecked.
        std::swap(v[at], *std::find(v.begin(), v.end(), name));
    };
    swap_in(order, 0, d(0x020ba944));
    swap_in(order, 140, d(0x020ba5f4));
    for (u32 i = 0; i < 141; ++i) b.field(d(0x020b9e00 + 4 * i), 0, order[i], 0);
    // The language tables of pointers point at every word of the pointer table
    // but one, which the record of 232 bytes points at.
    std::vector<std::string> words;
    for (u32 a = 0x020b9e00; a < 0x020ba034; a += 4)
        if (a != 0x020b9f54) words.push_back(d(a));
    std::vector<u32> pointer_tables;
    // The even tables 0 to 52 and table 53 make 28 tables of five words, which is room for exactly
    // the 140 names in `words`.
    for (u32 k = 0; k <= 52; k += 2) pointer_tables.push_back(0x020bc288 + 20 * k);
    pointer_tables.push_back(0x020bc288 + 20 * 53);
    std::vector<std::string> entries;
    // 11 has no common factor with 140, so again each name comes up once.
    for (u32 j = 0; j < 140; ++j) entries.push_back(words[(j * 11) % 140]);
    // The first language table's and the last one's words as the cartridge has them.
    const u32 first[] = {0x020b9ebc, 0x020b9f68, 0x020b9f28, 0x020b9ec8, 0x020b9e64};
    const u32 last[] = {0x020b9e90, 0x020b9f40, 0x020ba000, 0x020b9f30, 0x020b9f18};
    // The ten names are all different, so a later exchange cannot move an entry that an earlier
    // one put in place.
    for (u32 k = 0; k < 5; ++k) swap_in(entries, k, d(first[k]));
    for (u32 k = 0; k < 5; ++k) swap_in(entries, 135 + k, d(last[k]));
    // Runs on from table to table, so the first table takes entries 0 to 4 and the last one 135 to
    // 139.
    u32 j = 0;
    for (u32 t : pointer_tables)
        for (u32 k = 0; k < 5; ++k, ++j) b.field(d(t), 4 * k, entries[j], 0);
    // Points at the one word that was kept out of `words`, which leaves no word of the pointer
    // table without a pointer to it.
    b.field(d(0x020bc6e8), 12, d(0x020b9f54), 0);
    for (u32 k = 0; k < 5; ++k) b.field(d(0x020bbf94), 4 * k, d(kOv004LzBlocks[k]), 0);
    for (u32 k = 0; k < 5; ++k) b.field(d(0x020bea14), 4 * k, d(0x020bea0c - 8 * k), 0);
    b.field("_ZTI11dScMgBase_c", 4, "_ZTS11dScMgBase_c", 0);
    b.field("_ZTIN11dScMgBase_c15graphCallback_cE", 4, "_ZTSN11dScMgBase_c15graphCallback_cE", 0);
    b.field("_ZTIN10dMgPsOpt_c11TouchIcon_cE", 4, "_ZTSN10dMgPsOpt_c11TouchIcon_cE", 0);
    // Offset 24 is the last word of this 28-byte symbol. Its first five words are pointers too,
    // into module 6, and are added in cross_modules() once both modules are registered.
    b.field(d(0x020bc020), 24, "_ZTIN11dScMgBase_c15graphCallback_cE", 0);
    b.field(d(0x020bc070), 76, "_ZTI11dScMgBase_c", 0);
    // The last word of this 20-byte symbol points at the symbol itself.
    b.field("_ZTIN10dMgPsOpt_c11TouchIcon_cE", 16, "_ZTIN10dMgPsOpt_c11TouchIcon_cE", 0);
}

// Lays out module 5, which has no zero-initialised part: its source reaches to the image's end.
void menu(Builder& b) {
    auto d = [](u32 a) { return data_name(5, a); };
    Exact e;
    e.module = 5, e.base = 0x020c2250, e.end = 0x020c3020, e.symbols = 51;
    e.holes = {{0x020c2430, 16}};
    auto put = [&](u32 a, u64 n, std::string name = "") { e.fixed.push_back({name.empty() ? d(a) : name, a, n}); };
    u32 at = 0x020c2250;
    // The six sizes add up to 480 bytes and end at 0x020c2430, where the hole starts.
    for (u32 n : {16u, 32u, 72u, 72u, 144u, 144u}) put(at, n), at += n;
    put(0x020c2440, 8, "g_profile_MINIGAME");
    put(0x020c2448, 12, "_ZTI11dScMiniGm_c");
    put(0x020c2454, 16, "_ZTS11dScMiniGm_c");
    put(0x020c2464, 44);
    put(0x020c2490, 72);
    put(0x020c24d8, 4);
    put(0x020c24dc, 1868);
    put(0x020c2c28, 32);
    for (u32 k = 0; k < 8; ++k) put(0x020c2c48 + 72 * k, 72);
    // Address and word count of the pointer lists, 21 words together.
    const std::pair<u32, u32> lists[] = {{0x020c2e88, 1}, {0x020c2ea4, 2}, {0x020c2efc, 10},
                                         {0x020c2f4c, 5}, {0x020c2f60, 2}, {0x020c2f88, 1}};
    for (auto [a, n] : lists) put(a, 4 * n);
    put(0x020c2fcc, 4);
    put(0x020c2fd0, 80);
    // Six lists are fixed in this region, so 21 new symbols are made, one for each word of the
    // lists. The fixed symbols and the hole cover everything outside it, so the rest of the image
    // gets none.
    e.regions = {{0x020c2e88, 0x020c2fcc, 27}};
    const std::vector<Sym> all = lay_out(e);
    const u32 load = 0x020c2250 - 9104;
    module_file(b, 5, 0x020c3020 - load);
    b.rows(5, "ov005_syms", all, load);
    b.field("_ZTI11dScMiniGm_c", 4, "_ZTS11dScMiniGm_c", 0);
    b.field(d(0x020c2464), 40, "_ZTI11dScMiniGm_c", 0);
    // The table names the eight 72-byte records in reverse: word 0 points at the last one,
    // 0x020c2e40.
    for (u32 k = 0; k < 8; ++k) b.field(d(0x020c2c28), 4 * k, d(0x020c2c48 + 72 * (7 - k)), 0);
    std::vector<std::string> entries;
    for (const Sym& s : e.generated) entries.push_back(s.name);
    u32 n = 0;
    // `n` counts across the lists. As 5 and 21 have no common factor, each generated symbol is
    // pointed at once.
    for (auto [a, words] : lists)
        for (u32 k = 0; k < words; ++k, ++n) b.field(d(a), 4 * k, entries[(n * 5) % entries.size()], 0);
    b.field(d(0x020c2fcc), 0, d(0x020c2fd0), 0);
}

// ---- The minigame bodies (ov006).

constexpr u32 kOv006Base = 0x0212b890, kOv006End = 0x021430a0, kOv006Zero = 0x021402e0;

// One class of module 6. bodies() turns a row into three adjoining symbols, the record, the name
// and the method table, and into the fields between them.
struct BodyClass {
    const char* zti;
    // An empty string makes the record 8 bytes long, and any other value 12. A name given here
    // must be registered by the time the base words are added, after the rows.
    const char* base;  // the base class's record; "" none (an 8-byte record), "-" a base word no pass writes
    u32 table;         // its method table's bytes: a _ZTV symbol, or a data symbol when `plain`
    // Decides the name alone: set, the table is named by the address it lands on, else by its _ZTV
    // name. Place and size do not depend on it.
    bool plain;
};
// Rows must use this constant and not a literal with the same text: bodies() and
// framework_scenes() compare the pointers, not the characters.
constexpr const char* kMgBase = "_ZTI11dScMgBase_c";
constexpr const char* kD3D = "_ZTI14dScMgD3DBase_c";
constexpr const char* kSingle = "_ZTI19dScMgSingle3DBase_c";
constexpr const char* kSmart = "_ZTI21cMgSmartball_object_c";
// The order of the rows is the order of the classes in memory, because bodies() places them with a
// cursor that moves forward.
constexpr BodyClass kBodyClasses[] = {
    {"_ZTI12dScMgAmida_c", kMgBase, 144, true},          {"_ZTI14dScMgBomroom_c", kMgBase, 144, true},
    {"_ZTI11dScMgCoin_c", kMgBase, 144, true},           {"_ZTI14dScMgCurling_c", kMgBase, 144, true},
    {"_ZTI15dScMgCurling2_c", kMgBase, 144, true},       {"_ZTI12dScMgGarro_c", kMgBase, 144, true},
    {"_ZTI15dScMgPachinko_c", kMgBase, 144, true},       {"_ZTI16dScMgPachinko2_c", kMgBase, 144, true},
    {"_ZTI12dScMgPanel_c", kMgBase, 144, true},          {"_ZTI13dScMgPallow_c", kMgBase, 144, true},
    {"_ZTI12dScMgSlot1_c", kMgBase, 20, true},           {"_ZTI16dScMgSmartball_c", kMgBase, 152, false},
    {"_ZTI15dScMgTsubomin_c", kMgBase, 144, true},      {kD3D, kMgBase, 144, false},
    {kSingle, kMgBase, 144, false},                      {"_ZTI11dScMgJump_c", kD3D, 144, false},
    {"_ZTI12dScMgJump2_c", kD3D, 144, false},            {"_ZTI12dScMg3DEsp_c", kSingle, 144, false},
    {"_ZTI10dScMgBSC_c", kSingle, 144, false},           {"_ZTI11dScMgCard_c", kSingle, 144, false},
    {"_ZTI10dScMgCup_c", kSingle, 144, false},           {"_ZTI13dScMgFlower_c", kSingle, 144, false},
    {"_ZTI13dScMgMCarlo_c", kSingle, 144, false},        {"_ZTI14dScMgMCarlo2_c", kSingle, 144, false},
    {"_ZTI13dScMgMemory_c", kSingle, 144, false},        {"_ZTI14dScMgMemory2_c", kSingle, 144, false},
    {"_ZTI15dScMgRoulette_c", kSingle, 144, false},      {"_ZTI12dScMgSlot3_c", kSingle, 144, false},
    {"_ZTI15dScMgSnowball_c", kSingle, 144, false},      {"_ZTI12dScMgSound_c", kSingle, 144, false},
    {kSmart, "", 80, false},                             {"_ZTI18cMgSmartball_ana_c", kSmart, 80, false},
    {"_ZTI19cMgSmartball_ball_c", kSmart, 80, false},    {"_ZTI20cMgSmartball_board_c", kSmart, 80, false},
    {"_ZTI20cMgSmartball_dokan_c", kSmart, 80, false},   {"_ZTI21cMgSmartball_hammun_c", kSmart, 80, false},
    {"_ZTI21cMgSmartball_kinoko_c", kSmart, 80, false},  {"_ZTI24cMgSmartball_propeller_c", kSmart, 80, false},
    {"_ZTI25cMgSmartball_pushswitch_c", kSmart, 80, false}, {"_ZTI19cMgSmartball_slot_c", kSmart, 80, false},
    {"_ZTI21cMgSmartball_spring_c", kSmart, 80, false},  {"_ZTI19cMgSmartball_wing_c", kSmart, 80, false},
    {"_ZTI19dMgTrmpObjAdapter_c", "", 20, true},         {"_ZTI19dMgTrmpln3DPello_c", "_ZTI19dMgTrmpObjAdapter_c", 20, true},
    {"_ZTI23dMgTrmpRingObjAdapter_c", "_ZTI19dMgTrmpObjAdapter_c", 20, true},
    {"_ZTI17dMgTrmpln2Pello_c", "_ZTI23dMgTrmpRingObjAdapter_c", 20, true},
    {"_ZTI12dMgCardObj_c", "", 20, false},               {"_ZTI17dMgDilarCardObj_c", "_ZTI12dMgCardObj_c", 20, false},
    {"_ZTI22dMg3DNomimObjAdapter_c", "", 12, false},     {"_ZTI16dMgJump3DPello_c", "_ZTI22dMg3DNomimObjAdapter_c", 12, false},
    {"_ZTI18dMgMCarloCardObj_c", "", 8, false},          {"_ZTI19dMgMCarlo2CardObj_c", "", 8, false},
    {"_ZTIN12dScMgSlot1_c9betIcon_cE", "-", 8, false},
};
// The two trampoline scenes lie at their own addresses among the holes.
constexpr u32 kTrampoline = 0x0213fad0, kTrampoline2 = 0x0213fc04;

// The 28 scene profiles at their console offsets.
constexpr std::pair<const char*, u32> kBodyProfiles[] = {
    {"g_profile_MG_AMIDA", 65412},     {"g_profile_MG_BOMROOM", 66124},  {"g_profile_MG_CARD", 66496},
    {"g_profile_MG_COIN", 67148},      {"g_profile_MG_CUP", 67472},      {"g_profile_MG_CURLING", 67972},
    {"g_profile_MG_CURLING_J", 68516}, {"g_profile_MG_3DESP", 69372},    {"g_profile_MG_TSUBOMIN", 69884},
    {"g_profile_MG_JUMP", 70356},      {"g_profile_MG_JUMP2", 70636},    {"g_profile_MG_GARRO", 71036},
    {"g_profile_MG_MEMORY", 71496},    {"g_profile_MG_MEMORY_J", 72184}, {"g_profile_MG_MCARLO", 72944},
    {"g_profile_MG_MCARLO2", 73340},   {"g_profile_MG_PACHINKO", 73856}, {"g_profile_MG_TAMAIRE", 74196},
    {"g_profile_MG_PANEL", 74708},     {"g_profile_MG_ROULETTE", 76384}, {"g_profile_MG_SLOT3", 76920},
    {"g_profile_MG_SLOT1", 77008},     {"g_profile_MG_SMARTBALL", 78656}, {"g_profile_MG_SOUND", 81420},
    {"g_profile_MG_PALLOW", 82148},    {"g_profile_MG_BS_CARD", 83164},  {"g_profile_MG_SNOWBALL", 83752},
    {"g_profile_MG_FLOWER", 84100},
};

// The tables of ov006 that ov004's tables point at.
constexpr u32 kOv006Tables[] = {0x021373a4, 0x021373fc, 0x0213734c, 0x021372f4, 0x02137454};

// Lays out module 6 with 2906 symbols: pointer tables, records with pointer members, scene
// profiles and the class blocks, with filler between them. The fields follow after the rows, when
// the filler's names are known.
void bodies(Builder& b) {
    auto d = [](u32 a) { return data_name(6, a); };
    Exact e;
    e.module = 6, e.base = kOv006Base, e.end = kOv006End, e.symbols = 2906;
    // The last five holes and the symbols of the two trampoline classes alternate without a gap
    // from 0x0213faa0 to 0x0213fc5c, which is why no region covers that range.
    e.holes = {{0x0212f4c4, 16700}, {0x0213faa0, 48}, {0x0213fadc, 20}, {0x0213fb04, 48}, {0x0213fbc4, 64}, {0x0213fc10, 76}};
    auto put = [&](u32 a, u64 n, std::string name = "") { e.fixed.push_back({name.empty() ? d(a) : name, a, n}); };
    // Pointer tables, by entry count.
    std::vector<std::pair<u32, u32>> tables;  // (address, entries)
    // Registers the symbol and remembers the table, so the loop further down can fill its words.
    // The order of the calls decides which targets a table gets.
    auto table = [&](u32 a, u32 n) { put(a, 4 * n), tables.push_back({a, n}); };
    for (u32 a : {0x021338a0u, 0x021338acu, 0x021338b8u, 0x021338c4u, 0x021338d0u}) table(a, 3);
    // Three groups of five symbols with one word each. Single words are needed because module 4's
    // lists point at them one by one.
    for (u32 base : {0x021347c0u, 0x02134914u, 0x02134a00u})
        for (u32 k = 0; k < 5; ++k) table(base + 4 * k, 1);
    table(0x021372f4, 22), table(0x0213734c, 22), table(0x021373a4, 14), table(0x021373fc, 6), table(0x02137454, 5);
    table(0x02137cd8, 60);
    // Entry count and number of tables with that count: 45 tables of one entry, 26 of two and so
    // on, 183 tables together.
    const std::pair<u32, u32> others[] = {{1, 45}, {2, 26}, {3, 39}, {4, 20}, {5, 19}, {6, 5}, {7, 7},  {8, 4},  {9, 2},
                                          {10, 4}, {11, 1}, {12, 2}, {14, 3}, {15, 1}, {16, 2}, {21, 1}, {23, 1}, {31, 1}};
    // The index that separates the tables above, 26 of them, from the ones at packed addresses.
    // Links between tables are made in the second part alone.
    const std::size_t first_other = tables.size();
    u32 at = 0x02135000;
    // Packed without gaps from 0x02135000. The 757 entries take 3028 bytes and stay below the
    // table at 0x021372f4.
    for (auto [entries, count] : others)
        for (u32 k = 0; k < count; ++k) table(at, entries), at += 4 * entries;
    // Records with pointer members: (address, bytes, the words that point).
    struct Record {
        // `words` holds byte offsets in the record. The remaining bytes stay filler.
        u32 address, bytes;
        std::vector<u32> words;
    };
    std::vector<Record> records;
    // The field loop below recognises these records by their size of 56 bytes, so no other kind of
    // record may have that size.
    for (u32 k = 0; k < 8; ++k) records.push_back({0x0212b908 + 56 * k, 56, {4, 32}});
    for (u32 k = 0; k < 8; ++k) records.push_back({0x0213ae00 + 24 * k, 24, {4, 8, 12, 20}});
    // Offsets of every second word: n pairs of 8 bytes with the pointer first. 17 pairs fill the
    // 136-byte record, 9 the 72-byte ones and 5 the 40-byte ones.
    auto pairs = [](u32 n) {
        std::vector<u32> w;
        for (u32 k = 0; k < n; ++k) w.push_back(8 * k);
        return w;
    };
    records.push_back({0x0213a1ec, 136, pairs(17)});
    records.push_back({0x0213a284, 72, pairs(9)});
    records.push_back({0x0213a2cc, 72, pairs(9)});
    for (u32 a : {0x02139e4cu, 0x02139e9cu, 0x02139ec4u}) records.push_back({a, 40, pairs(5)});
    {
        std::vector<u32> w;
        // 24 pointers take 96 of the 120 bytes; the last 24 bytes hold none.
        for (u32 k = 0; k < 24; ++k) w.push_back(4 * k);
        records.push_back({0x0212f2b0, 120, w});
    }
    // The first ten of these 32-byte records have five pointers, the other seven have four.
    for (u32 k = 0; k < 17; ++k) records.push_back({0x02139000 + 32 * k, 32, k < 10 ? std::vector<u32>{0, 4, 8, 12, 16} : std::vector<u32>{0, 4, 8, 12}});
    for (const Record& r : records) put(r.address, r.bytes);
    put(0x0213add8, 16), put(0x0213ade8, 16);
    put(0x0212f3bc, 264), put(0x0213fa9c, 4);
    put(0x0213c084, 1), put(0x0213c085, 15), put(0x0213c5e8, 20);
    put(0x02143070, 48);
    for (auto [name, offset] : kBodyProfiles) put(kOv006Base + offset, 8, name);
    // The classes: typeinfo record, type name (with the method table's two
    // leading words at its end) and method table, one after the other.
    put(kTrampoline, 12, "_ZTI17dScMgTrampoline_c");
    // The 20 bytes hold just the name. Unlike the other classes' name symbols, this one has no two
    // extra words behind it, since a hole separates it from the method table.
    put(0x0213faf0, 20, "_ZTS17dScMgTrampoline_c");
    put(0x0213fb34, 144, "_ZTV17dScMgTrampoline_c");
    put(kTrampoline2, 12, "_ZTI18dScMgTrampoline2_c");
    // Here the name takes 24 bytes and the two words 8, and the method table follows directly at
    // 0x0213fc7c.
    put(0x0213fc5c, 32, "_ZTS18dScMgTrampoline2_c");
    put(0x0213fc7c, 144, "_ZTV18dScMgTrampoline2_c");
    std::vector<Sym> taken = e.fixed;
    for (auto [a, n] : e.holes) taken.push_back({"", a, n});
    // The size of a class's name symbol with the two extra words. The field loop needs it to find
    // the last word.
    std::map<std::string, u32> zts_bytes;
    zts_bytes["_ZTI18dScMgTrampoline2_c"] = 32;
    u32 cursor = 0x0213afd8;
    for (const BodyClass& c : kBodyClasses) {
        const std::string zti = c.zti;
        // The name symbol gets 8 bytes more than its text needs, for the two words in front of the
        // method table.
        const u32 record = *c.base ? 12 : 8, name = name_bytes(zti) + 8;
        zts_bytes[zti] = name;
        // Asks for room for the three symbols in one piece, so that they adjoin. `taken` gets the
        // whole block as one range; the three symbols themselves go to the fixed ones.
        const u32 a = place(taken, cursor, 0x0213fa9c, record + name + c.table, "block");
        taken.pop_back();
        put(a, record, zti);
        put(a + record, name, zts(zti));
        // The method table's address is known just now, so a plain table can be named here and not
        // in the list of classes.
        put(a + record + name, c.table, c.plain ? d(a + record + name) : "_ZTV" + zti.substr(4));
        taken.push_back({"block", a, record + name + c.table});
        // 112 bytes are left free behind a block, so the filler of this region has stretches to go
        // into.
        cursor = a + record + name + c.table + 112;
    }
    // The first region ends where the large hole begins, and the second starts at its end,
    // 0x0212f4c4 + 16700 = 0x02133600. The last one is the zero-initialised part, behind the
    // file's bytes.
    e.regions = {{kOv006Base, 0x0212f4c4, 300}, {0x02133600, 0x0213afd8, 1053}, {0x0213afd8, 0x0213faa0, 987},
                 {0x0213fc5c, 0x021401d0, 65},  {0x021401d0, kOv006Zero, 8},    {kOv006Zero, kOv006End, 489}};
    const std::vector<Sym> all = lay_out(e);
    const u32 load = kOv006Base - 440784;
    // The source ends at the zero-initialised part, and a file of 440784 bytes precedes the first
    // symbol.
    module_file(b, 6, kOv006Zero - load);
    b.rows(6, "ov006_syms", all, load);

    // What the pointer tables point at: the spread symbols, which hold no field.
    std::vector<std::string> pool;
    for (const Sym& s : e.generated) pool.push_back(s.name);
    // Fills each word of each table. The multipliers scatter the targets over the pool, and the
    // remainder keeps the index inside it, so targets may repeat.
    for (std::size_t t = 0; t < tables.size(); ++t)
        for (u32 k = 0; k < tables[t].second; ++k) {
            std::string target = pool[(t * 131 + k * 17) % pool.size()];
            // For the first 26 tables this difference wraps to a large number; the two lines below
            // therefore test `t` before they use it.
            const std::size_t o = t - first_other;
            // The first 55 of the packed tables begin with a pointer to the table after them. The
            // next nine begin with pointers to the first nine records.
            if (t >= first_other && k == 0 && o < 55) target = d(tables[t + 1].first);  // another pointer table
            if (t >= first_other && k == 0 && o >= 55 && o < 64) target = d(records[o - 55].address);
            b.field(d(tables[t].first), 4 * k, target, 0);
        }
    std::size_t n = 0;
    for (const Record& r : records)
        for (u32 w : r.words) {
            // `n` moves on even for the 56-byte records, whose target is replaced in the next
            // line, so the targets of later records do not depend on that choice.
            std::string target = pool[(n++ * 29 + 7) % pool.size()];
            if (r.bytes == 56) target = d(w == 4 ? 0x0213ade8 : 0x0213add8);
            b.field(d(r.address), w, target, 0);
        }
    std::vector<std::string> classes;
    for (const BodyClass& c : kBodyClasses) classes.push_back(c.zti);
    classes.push_back("_ZTI17dScMgTrampoline_c"), classes.push_back("_ZTI18dScMgTrampoline2_c");
    for (const std::string& zti : classes) {
        b.field(zti, 4, zts(zti), 0);
        // The last word of the name symbol is the one before the method table and leads back to
        // the record. For the second trampoline class that is offset 32 - 4 = 28. The first
        // trampoline class has no such word.
        if (zti != "_ZTI17dScMgTrampoline_c") b.field(zts(zti), zts_bytes.at(zti) - 4, zti, 0);
    }
    // Adds base words that stay inside this module. A base in the framework is a field between
    // modules and is added in cross_modules(), and a class with no base or with "-" gets none.
    for (const BodyClass& c : kBodyClasses)
        if (*c.base && std::string(c.base) != "-" && c.base != kMgBase) b.field(c.zti, 8, c.base, 0);
    b.field("_ZTI17dScMgTrampoline_c", 8, kD3D, 0);
    b.field("_ZTI18dScMgTrampoline2_c", 8, kD3D, 0);
}

// The 15 scene classes of ov006 that derive from the framework's scene base.
std::vector<std::string> framework_scenes() {
    // Compares pointers: a row counts when it was written with the kMgBase constant. The result
    // follows the order of the class list.
    std::vector<std::string> out;
    for (const BodyClass& c : kBodyClasses)
        if (c.base == kMgBase) out.push_back(c.zti);
    return out;
}

// ---- The course modules: level overlays with a module part each.

struct Course {
    // One row of courses(). The ranges are console addresses, and the counts must fit together, or
    // lay_out() ends the process.
    int module;
    u32 base, end;
    int holes;
    u32 hole_bytes;
    int symbols;  // gap symbols not counted
    // These are appended after the layout has been checked, so they may lie below `base` or share
    // bytes with laid symbols. They are views of the same image bytes.
    std::vector<Sym> gaps;
    std::vector<std::pair<const char*, const char*>> profiles;  // name, the typeinfo record its word 8 points at ("" none)
    std::vector<const char*> classes;                           // typeinfo records
    // All pointer words inside the module, the ones course() lists by role included. Words that
    // lead into other modules are not counted.
    int fields;
};

// The typeinfo records of the course modules whose base words the
// cross-module relink writes, by module, in the order of their words.
std::map<int, std::vector<std::string>>& twin_records() {
    // Filled by course() and read by cross_modules(), so the courses must be built first. The
    // lists are appended to and not cleared, which is right for a set that is built once.
    static std::map<int, std::vector<std::string>> m;
    return m;
}

// The working state of one module between layout and fields: `e` describes it, `all` is the
// finished layout, and `taken` is the space already given away while symbols are being placed.
struct Laid {
    Exact e;
    std::vector<Sym> all;
    // The first console address without bytes in the source. Symbols from here on are
    // zero-initialised.
    u32 file_end = 0;
    // Held as console addresses and not as name and offset, so a word reached through two
    // overlapping symbols counts once.
    std::set<u32> used;  // words that hold a field
    std::vector<Sym> taken;
};

// Places the named symbols of a module at the first free addresses from `from`.
void place_named(Laid& l, u32 from, u32 limit, const std::vector<Sym>& named) {
    // The search starts at `from` for every symbol, so a small one can land in front of a larger
    // one placed earlier. Callers find them by their position in the list, not by address.
    for (const Sym& s : named) {
        const u32 a = place(l.taken, from, limit, s.size, s.name);
        // A name that begins with "data_" is a dummy: its real name depends on the address, which
        // is known just now.
        l.e.fixed.push_back({s.name.rfind("data_", 0) == 0 ? data_name(l.e.module, a) : s.name, a, s.size});
        // The entry that place() appended gets the final name too, so both lists agree.
        l.taken.back().name = l.e.fixed.back().name;
    }
}

// Adds a field inside the module and marks its word as used, so that made_up_fields() neither
// picks it again nor counts it as missing. The holder must be registered already, as its address
// is looked up.
void own_field(Builder& b, Laid& l, const std::string& f, u32 offset, const std::string& t, u32 addend = 0) {
    b.field(f, offset, t, addend);
    l.used.insert(b.address.at(f) + offset);
}

// Made-up fields in the spread symbols until the module has `total`.
void made_up_fields(Builder& b, Laid& l, int total, const std::vector<std::string>& targets) {
    // Counts distinct words, not calls. If the listed fields alone exceed the total, the table of
    // counts is wrong and the process ends.
    const int have = int(l.used.size());
    if (have > total) fail(ov(l.e.module) + ": more listed fields than the module has");
    // The words come from generated symbols alone, so the named records and their unlisted base
    // words cannot be hit by a made-up field.
    const std::vector<u32> words = spare_words(l.e.generated, l.used, l.file_end, std::size_t(total - have));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Sym& h = holder(l.all, words[i]);
        // An empty list of targets is fine as long as no field is missing, because the loop body,
        // with its remainder by the list's size, is then not reached. Several callers use that to
        // check their count.
        own_field(b, l, h.name, words[i] - h.address, targets[(i * 37 + 11) % targets.size()]);
    }
}

std::vector<std::string> names_of(const std::vector<Sym>& syms) {
    std::vector<std::string> out;
    for (const Sym& s : syms) out.push_back(s.name);
    return out;
}

// Builds one course module in a fixed order: image, holes, first symbol, named and special
// symbols, filler, rows, then fields. The fields have to wait for rows(), which registers the
// names.
void course(Builder& b, const Course& c) {
    b.image(c.module);
    const LevelOverlayShape* shape = level_overlay_shape(c.module);
    const u32 L = kLevelOverlayBase;
    Laid l;
    l.e.module = c.module, l.e.base = c.base, l.e.end = c.end, l.e.symbols = c.symbols;
    l.file_end = L + shape->image_bytes;
    auto d = [&](u32 a) { return data_name(c.module, a); };
    // The first symbol of this module is 32 bytes long and ends at 0x02111a94, where this hole
    // begins. The other holes share the bytes that are left, from the end of this one.
    if (c.module == 47) {  // the gap symbol in the hole right after the base
        l.e.holes = {{0x02111a94, 32}};
        for (auto h : even_holes(0x02111ab4, c.end, c.holes - 1, c.hole_bytes - 32)) l.e.holes.push_back(h);
    } else {
        l.e.holes = even_holes(c.base, c.end, c.holes, c.hole_bytes);
    }
    for (auto [a, n] : l.e.holes) l.taken.push_back({"", a, n});
    // Modules 33 and 47 need a longer first symbol: in module 33 its 16 bytes hold four pointers,
    // and in module 47 its 32 bytes reach up to the first hole.
    const u32 first = c.module == 33 || c.module == 47 ? (c.module == 33 ? 16 : 32) : 4;
    l.e.fixed.push_back({d(c.base), c.base, first});
    l.taken.push_back(l.e.fixed.back());
    std::vector<Sym> named;
    for (const char* zti : c.classes) {
        // A record with a base word takes 12 bytes. This one class has no base, so its record ends
        // after the name pointer.
        named.push_back({zti, 0, std::string(zti) == "_ZTI7daOts_c" ? 8u : 12u});
        named.push_back({zts(zti), 0, name_bytes(zti)});
    }
    // The 8 extra bytes of a 36-byte profile make room for the typeinfo pointer, which is its last
    // word, at offset 32.
    for (auto [p, ti] : c.profiles) named.push_back({p, 0, *ti ? 36u : 28u});
    std::vector<Sym> special;  // field holders of the telling shapes
    if (c.module == 29) special = {{"data_a", 0, 16}, {"data_b", 0, 12}, {"data_c", 0, 12}, {"data_d", 0, 12}};
    if (c.module == 34) {
        // Seven records of five words, and one of 220 bytes that is read as 11 entries of 20
        // bytes.
        for (int k = 0; k < 7; ++k) special.push_back({"data_r", 0, 20});
        special.push_back({"data_s", 0, 220});
    }
    if (c.module == 47) special = {{"data_t", 0, 60}};
    // The limit is the end of the image's bytes and not the end of the layout, so that these
    // symbols' pointers have words on the cartridge.
    place_named(l, c.base, l.file_end, named);
    // The special symbols must be placed last: the helper below finds them by counting back from
    // the end of the fixed list.
    place_named(l, c.base, l.file_end, special);
    l.all = lay_out(l.e);
    // The part's order is the console's, but ov029's and ov033's open with
    // their profiles (ov029's base is its 12th symbol, ov033's its 3rd); gap
    // symbols come last.
    std::vector<Sym> rows, rest;
    for (const Sym& s : l.all)
        (c.module == 29 || c.module == 33) && s.name.rfind("g_profile_", 0) == 0 ? rows.push_back(s) : rest.push_back(s);
    // The last three symbols move to the front, behind the eight profiles, so eleven rows precede
    // the base symbol.
    if (c.module == 29)
        for (int k = 0; k < 3; ++k) rows.push_back(rest.back()), rest.pop_back();
    rows.insert(rows.end(), rest.begin(), rest.end());
    for (const Sym& g : c.gaps) rows.push_back(g);
    // Uses the same base address and the same source as the image, so a symbol's bytes are the
    // image's bytes at that address.
    b.rows(c.module, ov(c.module) + "_syms", rows, L);

    for (const char* zti : c.classes) own_field(b, l, zti, 4, zts(zti));
    for (auto [p, ti] : c.profiles)
        if (*ti) own_field(b, l, p, 32, ti);
    // The one base word that stays inside a course module. The record it points at belongs to the
    // same module's list of classes.
    if (c.module == 27) own_field(b, l, "_ZTI12daIGatchin_c", 8, "_ZTI7daOts_c");
    std::vector<std::string> zero, data;
    // Splits the names by whether their bytes are in the file. The records below point into one or
    // the other group.
    for (const Sym& s : l.all) (s.address >= l.file_end ? zero : data).push_back(s.name);
    // Gives the name of special symbol k. Their names hold addresses found during placement, so
    // they cannot be written out here.
    auto at = [&](std::size_t k) { return l.e.fixed[l.e.fixed.size() - special.size() + k].name; };
    if (c.module == 29) {
        const char* const gap = "port_ov029_gap_0211299c";
        // Four pointers into one gap symbol, 16 bytes apart. With the pointer from that symbol
        // into itself and the nine from the three records below this gives the module's 14 fields,
        // so none are made up.
        for (u32 k = 0; k < 4; ++k) own_field(b, l, at(0), 4 * k, gap, 16 * k);
        own_field(b, l, gap, 64, gap, 100);
        for (u32 r = 0; r < 3; ++r) {
            own_field(b, l, at(1 + r), 0, zero.at(r));
            // Counts from the end of the zero-initialised symbols, while the first word counts
            // from their start; at() throws if there are too few of them.
            own_field(b, l, at(1 + r), 4, zero.at(zero.size() - 1 - r));
            own_field(b, l, at(1 + r), 8, gap, r == 0 ? 0 : r == 1 ? 128 : 160);
        }
    }
    if (c.module == 33) {
        // (Not the gap symbol that lies inside another: its first byte is the
        // other's too.)
        const char* const targets[] = {"port_ov033_gap_021116c8", "port_ov033_gap_0211187c", "port_ov033_gap_021116f4",
                                       "port_ov033_gap_02111afc"};
        // Four pointers here and 21 in the gap symbol are the module's 25 fields.
        for (u32 k = 0; k < 4; ++k) own_field(b, l, d(c.base), 4 * k, targets[k % 4]);
        for (u32 k = 0; k < 21; ++k) own_field(b, l, "port_ov033_gap_0211187c", 4 * k, targets[(k + 1) % 4]);
    }
    if (c.module == 34) {
        // 7 * 5 pointers, the 11 below and the class's name pointer are the module's 47 fields.
        for (u32 r = 0; r < 7; ++r)
            for (u32 k = 0; k < 5; ++k) own_field(b, l, at(r), 4 * k, zero.at((r * 5 + k) % zero.size()));
        // The pointer is the last word of a 20-byte entry: offsets 16, 36 and so on up to 216.
        for (u32 k = 0; k < 11; ++k) own_field(b, l, at(7), 20 * k + 16, data.at((k * 7 + 3) % data.size()));
    }
    if (c.module == 47) {
        // The first four words lead to symbols with bytes, the next ten to zero-initialised ones,
        // and the last to the gap symbol. These are all 15 fields of the module.
        for (u32 k = 0; k < 15; ++k)
            own_field(b, l, at(0), 4 * k,
                      k == 14 ? "port_ov047_gap_02111a94" : k < 4 ? data.at((k * 5 + 1) % data.size()) : zero.at((k - 4) % zero.size()));
    }
    // The classes' base words that point into main memory.
    std::vector<std::string>& twins = twin_records()[c.module];
    for (const char* zti : c.classes) {
        static const std::set<std::string> into_main = {
            "_ZTI22daObjWlTarrakShutter_c", "_ZTI18daObjWlSubmarine_c", "_ZTI17daObjSlIceBlock_c", "_ZTI10daPgDfdr_c",
            "_ZTI13daObjHmBskt_c",          "_ZTI16daObjRcBuranko_c",   "_ZTI18daObjRc_Guruguru_c", "_ZTI15daObjRcCarpet_c",
            "_ZTI16daObjRc_Dorifu_c"};
        // The order of the classes is kept, and the records are later matched to the words by
        // position.
        if (into_main.count(zti)) twins.push_back(zti);
    }
    made_up_fields(b, l, c.fields, names_of(l.all));
}

void courses(Builder& b) {
    // In the first row, 6 holes take 1208 bytes and 154 symbols share the rest. Five name pointers
    // and five profile pointers are listed, so 48 of the 58 fields are made up.
    const std::vector<Course> list = {
        {26, 0x02112490, 0x02113f80, 6, 1208, 154, {},
         {{"g_profile_WL_POLELIFT", "_ZTI17daObjWlPolelift_c"}, {"g_profile_WL_TARRAK_SHUTTER", "_ZTI22daObjWlTarrakShutter_c"},
          {"g_profile_WL_SUBMARINE", "_ZTI18daObjWlSubmarine_c"}, {"g_profile_WATER_TATUMAKI", "_ZTI18daWater_Tatumaki_c"},
          {"g_profile_WATER_SUIKOMI", "_ZTI17daWater_Suikomi_c"}},
         {"_ZTI17daObjWlPolelift_c", "_ZTI22daObjWlTarrakShutter_c", "_ZTI18daObjWlSubmarine_c", "_ZTI18daWater_Tatumaki_c",
          "_ZTI17daWater_Suikomi_c"},
         58},
        {27, 0x02112b14, 0x02113d20, 5, 1364, 121, {},
         {{"g_profile_FRS_ICEBLOCK", "_ZTI17daObjSlIceBlock_c"}, {"g_profile_FRS_ICEBLOCK_SHOT", ""},
          {"g_profile_ICE_GATCHIN", ""}, {"g_profile_PENGUIN_DEFENDER", "_ZTI10daPgDfdr_c"}, {"g_profile_SNOWMAN_BREATH", ""}},
         {"_ZTI17daObjSlIceBlock_c", "_ZTI12daIGatchin_c", "_ZTI10daPgDfdr_c", "_ZTI10daSnmBth_c", "_ZTI7daOts_c"},
         48},
        {29, 0x02112b2c, 0x02114360, 16, 5464, 50,
         {{"port_ov029_gap_0211299c", 0x0211299c, 208}, {"port_ov029_gap_0211300c", 0x0211300c, 192}, {"port_ov029_gap_02112ec0", 0x02112ec0, 24}},
         {{"g_profile_WC_UKISIMA", ""}, {"g_profile_WC_OBJ01", ""}, {"g_profile_WC_OBJ02", ""}, {"g_profile_WC_OBJ03", ""},
          {"g_profile_WC_OBJ04", ""}, {"g_profile_WC_OBJ05", ""}, {"g_profile_WC_OBJ06", ""}, {"g_profile_WC_MIZU", ""}},
         {},
         14},
        {30, 0x02114690, 0x02115ec0, 4, 1840, 113, {},
         {{"g_profile_MONKEY_THIEF", ""}, {"g_profile_MONKEY_STAR", ""}, {"g_profile_HM_MARUTA", ""}, {"g_profile_HM_BASKET", ""}},
         {"_ZTI7daMky_c", "_ZTI15daObjHmMaruta_c", "_ZTI13daObjHmBskt_c"},
         58},
        {32, 0x021128f0, 0x02113b20, 9, 4124, 43, {}, {{"g_profile_TD_FUTA", ""}, {"g_profile_TD_WATER", ""}}, {}, 5},
        {33, 0x02111bc8, 0x02112510, 4, 2152, 13,
         {{"port_ov033_gap_021116c8", 0x021116c8, 40}, {"port_ov033_gap_0211187c", 0x0211187c, 144},
          {"port_ov033_gap_02111b14", 0x02111b14, 24}, {"port_ov033_gap_02111afc", 0x02111afc, 204},
          {"port_ov033_gap_021116f4", 0x021116f4, 52}, {"port_ov033_gap_02111c68", 0x02111c68, 80},
          {"port_ov033_gap_02111ee4", 0x02111ee4, 220}},
         {{"g_profile_TT_FUTA", ""}, {"g_profile_TT_WATER", ""}}, {}, 25},
        {34, 0x02113820, 0x021148e0, 3, 2784, 121, {}, {{"g_profile_TSUBOMIN", ""}}, {"_ZTI12daTsubomin_c"}, 47},
        {36, 0x02112a00, 0x021141e0, 9, 972, 163, {},
         {{"g_profile_RC_BURANKO", "_ZTI16daObjRcBuranko_c"}, {"g_profile_RC_KAITEN", "_ZTI19daObjRc_Kaitendai_c"},
          {"g_profile_RC_HANE", "_ZTI14daObjRc_Hane_c"}, {"g_profile_RC_TIKUWA", "_ZTI16daObjRc_Dorifu_c"},
          {"g_profile_RC_GURUGURU", "_ZTI18daObjRc_Guruguru_c"}},
         {"_ZTI16daObjRcBuranko_c", "_ZTI19daObjRc_Kaitendai_c", "_ZTI14daObjRc_Hane_c", "_ZTI18daObjRc_Guruguru_c",
          "_ZTI16daObjRc_Dorifu_c", "_ZTI15daObjRcCarpet_c"},
         51},
        {47, 0x02111a74, 0x02112720, 6, 2604, 43, {{"port_ov047_gap_02111a94", 0x02111a94, 32}}, {{"g_profile_KM3_DORIFU", ""}}, {}, 15},
    };
    for (const Course& c : list) course(b, c);
}

// ---- The actor modules and the versus entry module: module parts only.

struct FixedAt {
    std::string name;  // "" a data symbol named by its address
    // The offset counts from the module's base, and actor() adds the base. Several rows write it
    // as a difference of two console addresses.
    u32 offset, bytes;
};

// Describes an actor module for actor(). Unlike a course it has no image part, and its symbols
// have bytes up to the end.
struct Actor {
    int module;
    u32 base;
    u32 span;
    std::vector<std::pair<u32, u32>> holes;  // (console offset, bytes)
    int symbols;
    // An entry at offset 0 must come first, because actor() looks at the first entry alone to see
    // whether the base is covered.
    std::vector<FixedAt> at;
    std::vector<std::pair<const char*, const char*>> profiles;  // placed by the first free address; "" no typeinfo word
    // A class with a name object of its own gets no generated _ZTS symbol; its record then points
    // at the symbol named here.
    std::vector<std::pair<const char*, const char*>> classes;   // typeinfo record, its name object ("" the _ZTS)
    int fields;
};

// Lays the module out, registers it and adds the name and profile pointers. The result is returned
// so that the caller can add the module's other fields and make up the rest.
Laid actor(Builder& b, const Actor& a) {
    Laid l;
    l.e.module = a.module, l.e.base = a.base, l.e.end = a.base + a.span, l.e.symbols = a.symbols;
    for (auto [o, n] : a.holes) l.e.holes.push_back({a.base + o, n}), l.taken.push_back({"", a.base + o, n});
    for (auto& [name, o, n] : a.at) {
        l.e.fixed.push_back({name.empty() ? data_name(a.module, a.base + o) : name, a.base + o, n});
        l.taken.push_back(l.e.fixed.back());
    }
    // Without a fixed symbol at the base, a 4-byte one is put there first, so the named symbols
    // placed below cannot take the base.
    if (a.at.empty() || a.at[0].offset != 0) {
        l.e.fixed.push_back({data_name(a.module, a.base), a.base, 4});
        l.taken.push_back(l.e.fixed.back());
    }
    std::vector<Sym> named;
    for (auto [zti, name] : a.classes) {
        named.push_back({zti, 0, 12});
        if (!*name) named.push_back({zts(zti), 0, name_bytes(zti)});
    }
    for (auto [p, ti] : a.profiles) named.push_back({p, 0, *ti ? 36u : 28u});
    // There is no zero-initialised part, so made-up fields may use any word of the layout.
    l.file_end = l.e.end;
    place_named(l, a.base, l.e.end, named);
    l.all = lay_out(l.e);
    // The source starts 0x40 bytes before the first symbol and runs to the image's end.
    const u32 load = a.base - 0x40;
    module_file(b, a.module, l.e.end - load);
    b.rows(a.module, ov(a.module) + "_syms", l.all, load);
    for (auto [zti, name] : a.classes) own_field(b, l, zti, 4, *name ? std::string(name) : zts(zti));
    for (auto [p, ti] : a.profiles)
        if (*ti) own_field(b, l, p, 32, ti);
    return l;
}

void actors(Builder& b) {
    auto d = [](int m, u32 a) { return data_name(m, a); };
    // ov066: Palmaro.
    {
        Laid l = actor(b, {66, 0x0211abe0, 1312, {{388, 156}}, 112, {}, {{"g_profile_MABUTO", "_ZTI10daMabuto_c"}},
                           {{"_ZTI10daMabuto_c", ""}}, 2});
        // The name pointer and the profile's pointer are already the two fields, so this call adds
        // nothing and checks that there are not more.
        made_up_fields(b, l, 2, {});
        // Leads into the common module, so it is added directly and does not count towards the
        // module's own two fields.
        b.field("_ZTI10daMabuto_c", 8, kActorBase, 0, true);
    }
    // ov074: Bruntusk, with its file references and the words into ov084.
    {
        std::vector<std::pair<std::string, u32>> refs;
        // 14 symbols of 8 bytes, one after the other from 0x02122fe0. They are made by a loop
        // because the pointer lists below name them by address.
        for (u32 k = 0; k < 14; ++k) refs.push_back({d(74, 0x02122fe0 + 8 * k), 0x02122fe0 + 8 * k});
        Actor a{74, 0x0212290c, 2172, {{108, 1032}, {1444, 132}}, 64,
                {{"", 32, 28}, {"", 60, 48}, {"", 0x02122e5c - 0x0212290c, 28}, {"", 1576, 4}, {"", 1580, 4}, {"", 1584, 164}},
                {{"g_profile_ZUBIKING", ""}, {"g_profile_ZUBIKING_VANISH", ""}},
                {{"_ZTI12daZubiKing_c", ""}},
                26};
        for (auto& [name, address] : refs) a.at.push_back({name, address - a.base, 8});
        // Goes to the front, as actor() expects the entry for offset 0 first.
        a.at.insert(a.at.begin(), {"", 0, 32});
        Laid l = actor(b, a);
        const u32 list[] = {0x02123038, 0x02123008, 0x02123018, 0x02122ff0, 0x02123048, 0x02122ff8,
                            0x02123028, 0x02123030, 0x02123020, 0x02122fe0, 0x02122fe8, 0x02123010};
        // Twelve words fill the 48-byte symbol at offset 60. The order of `list` is the order of
        // the pointers and not of the addresses.
        for (u32 k = 0; k < 12; ++k) own_field(b, l, d(74, 0x02122948), 4 * k, d(74, list[k]));
        own_field(b, l, d(74, 0x02122f34), 0, d(74, 0x02123038));
        // Entries of 12 bytes with the pointer at +4. They follow the same list from its second
        // element on, and the twelfth leads to 0x02123030. With 12 + 1 before and one class
        // pointer this makes 26.
        for (u32 k = 0; k < 12; ++k) own_field(b, l, d(74, 0x02122f3c), 4 + 12 * k, d(74, k == 11 ? 0x02123030 : list[k + 1 < 12 ? k + 1 : 0]));
        made_up_fields(b, l, 26, {});
    }
    // ov075: the versus entry scene and its entry object.
    {
        Actor a{75, 0x0211b524, 9372, {{188, 4064}, {8420, 12}, {8492, 12}}, 321,
                {{"", 0x0211c688 - 0x0211b524, 24},
                 {"_ZTV14UnknownVsEntry", 0x0211c6a0 - 0x0211b524, 72},
                 {"", 0x0211c934 - 0x0211b524, 24},
                 {"_ZTVN10dScEntry_c6icon_cE", 0x0211c94c - 0x0211b524, 8},
                 {"", 0x0211c9cc - 0x0211b524, 20},
                 {"", 0x0211d2ac - 0x0211b524, 88},
                 {"", 0x0211d304 - 0x0211b524, 72},
                 {"_ZTSN10dScEntry_c6icon_cE", 0x0211d34c - 0x0211b524, 32},
                 {"_ZTVN10dScEntry_c15graphCallback_cE", 0x0211d36c - 0x0211b524, 16},
                 {"", 9368, 4}},
                {{"g_profile_ENTRY", ""}, {"g_profile_ENTRY_OBJECT", ""}, {"g_profile_RESULT", ""}},
                {{"_ZTI9dEntObj_c", ""},
                 {"_ZTIN10dScEntry_c6icon_cE", "_ZTSN10dScEntry_c6icon_cE"},
                 {"_ZTIN10dScEntry_c15graphCallback_cE", ""},
                 {"_ZTI10dScEntry_c", ""}},
                71};
        // Covers the base, and also keeps the base the lowest address when the entries are
        // gathered in a map below.
        a.at.insert(a.at.begin(), {"", 0, 8});
        // The data pointers: holder, its pointing words' offsets, their targets.
        struct List {
            // `offsets` and `targets` are paired by position and must have the same length. The
            // offsets must rise, since the last one sets the holder's size.
            u32 holder;
            std::vector<u32> offsets, targets;
        };
        const List lists[] = {
            {0x0211c678, {0, 4, 8, 12}, {0x0211d394, 0x0211d3cc, 0x0211d39c, 0x0211d3d4}},
            {0x0211c688, {0, 4, 8}, {0x0211d3b4, 0x0211d3f4, 0x0211d38c}},
            {0x0211c954, {0, 4, 8, 12, 16}, {0x0211cac4, 0x0211cae4, 0x0211cb04, 0x0211cb24, 0x0211d084}},
            {0x0211c9e0, {0, 4, 8, 12, 16}, {0x0211cc8c, 0x0211d04c, 0x0211d104, 0x0211ccb4, 0x0211d264}},
            {0x0211c9f4, {0, 4, 8, 12, 16}, {0x0211cc64, 0x0211d014, 0x0211d0c4, 0x0211cda4, 0x0211d2ac}},
            {0x0211ca4c, {0, 8, 16}, {0x0211cd04, 0x0211cd2c, 0x0211ccdc}},
            {0x0211ca64, {0}, {0x0211cd54}},
            {0x0211ca6c, {0}, {0x0211ca4c}},
            {0x0211ca74, {0}, {0x0211cd7c}},
            {0x0211caac, {0, 8, 16}, {0x0211cbc4, 0x0211ce94, 0x0211cec4}},
            {0x0211cb64, {0, 4, 8, 12, 16, 20, 24},
             {0x0211c890, 0x0211d144, 0x0211c778, 0x0211d18c, 0x0211c708, 0x0211d1d4, 0x0211c6f0}},
            {0x0211cb80, {0}, {0x0211d21c}},
            {0x0211cc24, {0, 8, 16, 24}, {0x0211cef4, 0x0211cf24, 0x0211cf54, 0x0211cf84}},
            {0x0211cc44, {0}, {0x0211caac}},
            {0x0211cc4c, {0}, {0x0211cc24}},
            {0x0211cc54, {0}, {0x0211cfb4}},
            {0x0211cc5c, {0}, {0x0211cfe4}},
            {0x0211cd54, {0, 8, 16, 24, 32}, {0x0211cdd4, 0x0211ce04, 0x0211ce34, 0x0211ce64, 0x0211ccdc}},
            {0x0211cd84, {24}, {0x0211c914}},
            {0x0211cfb4, {0, 8, 16, 24, 32}, {0x0211c7d0, 0x0211ca7c, 0x0211cbe4, 0x0211c924, 0x0211c710}},
            {0x0211cfe4, {0}, {0x0211c7f8}},
            {0x0211cfe8, {4, 12, 20}, {0x0211ca94, 0x0211cc04, 0x0211c934}},
            {0x0211d004, {0}, {0x0211c7e0}},
        };
        // Collects one size per address, because a symbol can be both a holder and a target, or be
        // listed twice. The ordered map also returns the symbols by address.
        std::map<u32, u32> need;  // address -> bytes, the fixed ones first
        for (const FixedAt& f : a.at) need[a.base + f.offset] = f.bytes;
        for (const List& list : lists) {
            u32& n = need[list.holder];
            // A holder must reach past its last pointer. 0x0211cd54 first appears as a target with
            // 4 bytes, and as a holder with offsets up to 32 it grows to 36.
            n = std::max(n, list.offsets.back() + 4);
            // Adds a target that is not known yet and leaves the size of a known one alone. Those
            // from 0x0211d38c up to 0x0211d3fc take 8 bytes, the others 4.
            for (u32 t : list.targets) need.emplace(t, t >= 0x0211d38c && t < 0x0211d3fc ? 8u : 4u);
        }
        std::map<u32, std::string> names;
        for (const FixedAt& f : a.at) names[a.base + f.offset] = f.name;
        a.at.clear();
        // An address without a name of its own gets an empty one, which makes actor() name it by
        // address. The entries come out in rising order, so the one at offset 0 is first again.
        for (auto [address, bytes] : need) a.at.push_back({names[address], address - a.base, bytes});
        Laid l = actor(b, a);
        for (const List& list : lists)
            for (std::size_t k = 0; k < list.offsets.size(); ++k)
                own_field(b, l, d(75, list.holder), list.offsets[k], d(75, list.targets[k]));
        // The last word of these symbols, at size less 4, leads to a typeinfo record: 20 of 24
        // bytes here, 28 of 32 and 84 of 88 below.
        own_field(b, l, d(75, 0x0211c688), 20, "_ZTI9dEntObj_c");
        own_field(b, l, d(75, 0x0211c934), 20, "_ZTIN10dScEntry_c6icon_cE");
        own_field(b, l, "_ZTSN10dScEntry_c6icon_cE", 28, "_ZTIN10dScEntry_c15graphCallback_cE");
        own_field(b, l, d(75, 0x0211d2ac), 84, "_ZTI10dScEntry_c");
        made_up_fields(b, l, 71, names_of(l.all));
    }
    // ov077: Cirrop, Zaduz and Flingbot.
    {
        std::vector<std::pair<u32, u32>> holes = {{16, 1440}, {1596, 124}, {1876, 124}, {2152, 136}};
        Actor a{77, 0x02127230, 2832, holes, 77, {{"", 0, 8}, {"", 8, 8}}, {},
                {{"_ZTI7daSwq_c", ""}, {"_ZTI7daHrm_c", ""}, {"_ZTI9daHoiri_c", ""}}, 10};
        for (u32 k = 0; k < 12; ++k) a.at.push_back({"", 0x02127b20 + 8 * k - 0x02127230, 8});
        // The three profiles end exactly where a hole begins: 1596, 1876 and 2152 are hole
        // offsets, and a profile with a typeinfo pointer is 36 bytes long.
        a.at.push_back({"g_profile_SORAK", 1596 - 36, 36});
        a.at.push_back({"g_profile_HARIMO", 1876 - 36, 36});
        a.at.push_back({"g_profile_HOIRI", 2152 - 36, 36});
        Laid l = actor(b, a);
        own_field(b, l, "g_profile_SORAK", 32, "_ZTI7daSwq_c");
        own_field(b, l, "g_profile_HARIMO", 32, "_ZTI7daHrm_c");
        own_field(b, l, "g_profile_HOIRI", 32, "_ZTI9daHoiri_c");
        own_field(b, l, d(77, 0x02127230), 0, d(77, 0x02127b20));
        own_field(b, l, d(77, 0x02127230), 4, d(77, 0x02127b30));
        own_field(b, l, d(77, 0x02127238), 0, d(77, 0x02127b28));
        own_field(b, l, d(77, 0x02127238), 4, d(77, 0x02127b40));
        // Three name pointers, three profile pointers and the four above already make ten, so this
        // adds none. With a lower count the process would end.
        made_up_fields(b, l, 10, {});
    }
    // ov090: Ripplet, Manta Ray, Blub Fin and Shark.
    {
        Actor a{90, 0x021340e0, 1280, {{136, 124}, {348, 124}, {580, 124}, {780, 148}}, 61,
                {{"", 0, 8}, {"g_profile_TAZUL", 100, 36}, {"g_profile_MANTA", 312, 36}, {"g_profile_FUMIFUMI", 544, 36},
                 {"g_profile_SHARK", 744, 36}, {"", 0x021343b0 - 0x021340e0, 12}},
                {},
                {{"_ZTI9daTazul_c", ""}, {"_ZTI9daManta_c", ""}, {"_ZTI12daFumifumi_c", ""}, {"_ZTI9daShark_c", "data_ov090_021343b0"}},
                8};
        Laid l = actor(b, a);
        // The profiles of this module are fixed symbols and not in the list of profiles, so
        // actor() does not add their pointers and they are added here.
        own_field(b, l, "g_profile_TAZUL", 32, "_ZTI9daTazul_c");
        own_field(b, l, "g_profile_MANTA", 32, "_ZTI9daManta_c");
        own_field(b, l, "g_profile_FUMIFUMI", 32, "_ZTI12daFumifumi_c");
        own_field(b, l, "g_profile_SHARK", 32, "_ZTI9daShark_c");
        made_up_fields(b, l, 8, {});
    }
    // ov092: Zorbox and the three tables it picks from.
    {
        Actor a{92, 0x02132074, 1356, {{88, 340}, {604, 128}}, 25,
                {{"", 0, 12}, {"g_profile_HAKOBAN", 52, 36}, {"", 0x02132294 - 0x02132074, 12},
                 {"", 0x02132350 - 0x02132074, 140}, {"", 0x021323dc - 0x02132074, 144}, {"", 0x0213246c - 0x02132074, 212},
                 {"", 1268, 88}},
                {},
                {{"_ZTI8daHkbn_c", ""}},
                5};
        Laid l = actor(b, a);
        own_field(b, l, "g_profile_HAKOBAN", 32, "_ZTI8daHkbn_c");
        // One symbol of three words picks between three larger ones. The order is that of the
        // words: 0x0213246c, 0x02132350, 0x021323dc.
        own_field(b, l, d(92, 0x02132294), 0, d(92, 0x0213246c));
        own_field(b, l, d(92, 0x02132294), 4, d(92, 0x02132350));
        own_field(b, l, d(92, 0x02132294), 8, d(92, 0x021323dc));
        made_up_fields(b, l, 5, {});
        // Like the base word of module 66, this is a field between modules added outside
        // cross_modules(). It comes on top of the five.
        b.field("_ZTI8daHkbn_c", 8, kActorBase, 0, true);
    }
    // ov096: Prickton and Tornado.
    {
        Actor a{96, 0x02137920, 704, {{184, 124}, {368, 144}}, 28,
                {{"", 0, 8}, {"g_profile_KAKUT_BODY", 148, 36}, {"g_profile_TORNADO", 332, 36}},
                {{"g_profile_KAKUT", ""}},
                {{"_ZTI9daKakut_c", ""}, {"_ZTI7daTor_c", ""}},
                4};
        Laid l = actor(b, a);
        own_field(b, l, "g_profile_KAKUT_BODY", 32, "_ZTI9daKakut_c");
        own_field(b, l, "g_profile_TORNADO", 32, "_ZTI7daTor_c");
        made_up_fields(b, l, 4, {});
    }
}


// The words between modules, at the game's counts: 256 fields in the holders
// and with the targets the game has, the telling ones at their own addresses.
void cross_modules(Builder& b) {
    // Everything here joins symbols of different modules, so it runs after all of them are
    // registered. It adds 254 fields; the base words of modules 66 and 92, added in actors(),
    // bring them to 256.
    const u32 L = kLevelOverlayBase;
    // ov001: the 16 character-icon sprite definitions and the controller texts.
    module_file(b, 1, 0xd000);
    // The 16 sprite definitions are 16 bytes apart from 0x020a1000, and the icon fields below
    // compute their names from that.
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
    // A second set of rows for a module that common() began. They join the same part, and make()'s
    // sort keeps the earlier rows in front.
    b.rows(2, "ov002", ov002, kOv002Load);
    auto d2 = [](u32 a) { return data_name(2, a); };
    // The icons: character c's plain icon where k is c, with character k's cap
    // for another k below 3, without a cap for k 3; entry 16 repeats entry 5.
    std::map<std::pair<int, int>, u32> icon;  // (c, k) -> sprite definition
    // Numbers the sprite definitions in the order in which the pairs first come up, so the pair
    // (1, 1) gets number 5.
    u32 next = 0;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            const std::pair<int, int> key = k == c ? std::pair{c, c} : std::pair{c, k};
            if (!icon.count(key)) icon[key] = next++;
        }
    for (u32 e = 0; e < 17; ++e) {
        // The entry number is split into c and k: entry 6 is c = 1, k = 2. Entry 16 is set by hand
        // to the pair that entry 5 has, which leads to 0x020a1050.
        const int c = e == 16 ? 1 : int(e / 4), k = e == 16 ? 1 : int(e % 4);
        const std::string target = data_name(1, 0x020a1000 + 16 * icon.at({c, k}));
        b.field("_ZN3OAM15MM_PLAYER_ICONSE", 4 * e, target, 0, true);
        // The gap symbol starts 12 bytes before the icon table, so this is the same console word
        // as in the line above: for entry 0 both are 0x0210c174. It is a second field because the
        // symbol has a home of its own.
        b.field("port_ov002_gap_0210c168", 12 + 4 * e, target, 0, true);
    }

    // ov004 and ov006: each other's tables, and the minigame scene classes'
    // base words to the framework's typeinfo record.
    auto d4 = [](u32 a) { return data_name(4, a); };
    auto d6 = [](u32 a) { return data_name(6, a); };
    // The same addresses in the same order as kOv006Tables. Three tables of module 4 repeat them.
    const u32 tables[] = {0x021373a4, 0x021373fc, 0x0213734c, 0x021372f4, 0x02137454};
    for (u32 holder : {0x020bbfa8u, 0x020bc83cu, 0x020bca44u})
        for (u32 k = 0; k < 5; ++k) b.field(d4(holder), 4 * k, d6(tables[k]), 0, true);
    const std::pair<u32, std::array<u32, 5>> lists[] = {
        {0x020bbfbc, {0x0213491c, 0x02134914, 0x02134918, 0x02134924, 0x02134920}},
        {0x020bbfd0, {0x02134a0c, 0x02134a04, 0x02134a08, 0x02134a10, 0x02134a00}},
        {0x020bc020, {0x021347cc, 0x021347c0, 0x021347c4, 0x021347d0, 0x021347c8}},
        {0x020bc828, {0x021338c4, 0x021338ac, 0x021338b8, 0x021338a0, 0x021338d0}}};
    // The targets are single-word tables of module 6, placed there at these addresses for this
    // purpose.
    for (auto& [holder, targets] : lists)
        for (u32 k = 0; k < 5; ++k) b.field(d4(holder), 4 * k, d6(targets[k]), 0, true);
    // The base word at offset 8 of the scene classes, which bodies() left out because the record
    // lies in module 4.
    for (const std::string& zti : framework_scenes()) b.field(zti, 8, kMgBase, 0, true);
    const u32 graphics[] = {0x020bcaa0, 0x020bdccc, 0x020bd074, 0x020be34c, 0x020bd698};
    // The opposite direction: a table of module 6 points at module 4's blocks. With links both
    // ways, neither module could add its fields alone.
    for (u32 k = 0; k < 5; ++k) b.field(d6(0x0213c5e8), 4 * k, d4(graphics[k]), 0, true);

    // ov075: five words into ov001.
    const char* const texts[] = {"_ZN3OAM21CONTROLLER_MODE_TEXTSE", "data_ov001_020acb68", "data_ov001_020ac64c",
                                 "data_ov001_020ac218", "data_ov001_020abd98"};
    for (u32 k = 0; k < 5; ++k) b.field(data_name(75, 0x0211c9cc), 4 * k, texts[k], 0, true);

    // The object modules: base words (typeinfo records after an anchor word) and
    // their other words.
    struct Object {
        // An object module in the smallest form needed: `base_words` made-up typeinfo records and
        // the symbols that hold or receive a listed pointer.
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
        {71, 1, {}},
        {73, 1, {}},
        {79, 2, {}},
        {81, 1, {}},
        {84, 0, {}},
        {85, 1, {}},
        {91, 4, {{data_name(91, 0x02134000), 0x02134000, 64}, {data_name(91, 0x02134c38), 0x02134c38, 16}}},
        {95, 1, {{data_name(95, 0x021374a8), 0x021374a8, 4}, {data_name(95, 0x021375a4), 0x021375a4, 4}}},
        {98, 2, {{data_name(98, 0x0213c388), 0x0213c388, 16}, {data_name(98, 0x0213c4c8), 0x0213c4c8, 12}}},
        {100, 1, {}},
        {102, 2, {{data_name(102, 0x0214d70c), 0x0214d70c, 8}, {data_name(102, 0x0214e190), 0x0214e190, 40}}},
    };
    for (const Object& o : objects) {
        std::vector<Sym> syms = o.data;
        // Load addresses are 0x100 apart while the files are 0x2000 long, so the modules' ranges
        // overlap. That is harmless here because words are kept by module and address together.
        u32 load = 0x02120000 + 0x100 * u32(o.module);
        if (o.module == 84) {
            // Seven symbols, 8 bytes apart, which module 74's seven words point at further down.
            for (u32 a = 0x02130cc0; a <= 0x02130cf0; a += 8) syms.push_back({data_name(84, a), a, 8});
            load = 0x02130000;
        }
        // Rounds the first symbol's address down to 4096. The other symbols of the module must lie
        // within the next 0x2000 bytes: for module 102, 0x0214e190 is at 0x1190 from 0x0214d000.
        if (!o.data.empty()) load = o.data[0].address & ~0xfffu;
        if (syms.empty()) syms.push_back({data_name(o.module, load + 0x10), load + 0x10, 4});  // anchors the load address
        // Records of 12 bytes every 16, starting 0x800 behind the load address and clear of the
        // listed data symbols.
        for (int k = 0; k < o.base_words; ++k) syms.push_back({typeinfo_name(o.module, k), load + 0x800 + 16 * u32(k), 12});
        module_file(b, o.module, 0x2000);
        b.rows(o.module, ov(o.module) + "_syms", syms, load);
        for (int k = 0; k < o.base_words; ++k)
            b.field(typeinfo_name(o.module, k), 8, o.module == 100 ? kPathBase : kActorBase, 0, true);
    }
    const u32 ov084[] = {0x02130ce8, 0x02130ce0, 0x02130cd0, 0x02130cc0, 0x02130cd8, 0x02130cc8, 0x02130cf0};
    // The holder is the 28-byte symbol at offset 32 of module 74, exactly seven words.
    for (u32 k = 0; k < 7; ++k) b.field(data_name(74, 0x0212292c), 4 * k, data_name(84, ov084[k]), 0, true);
    b.field(data_name(95, 0x021374a8), 0, d2(0x0210d974), 0, true);
    // The target belongs to another object module, so this line has to follow the loop over all of
    // them.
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
    // The first and the fourth word of this symbol lead to the same table.
    b.field(data_name(91, 0x02134c38), 12, d2(0x0210d834), 0, true);

    // The level overlays: base words in their images, twinned in the module
    // part for 14 of them; and the images' other words at their own addresses.
    const std::pair<int, int> image_bases[] = {
        {9, 2},  {10, 1}, {12, 2}, {14, 1}, {15, 5}, {16, 3}, {17, 1}, {18, 2}, {21, 1}, {22, 6}, {23, 1}, {24, 1}, {25, 4},
        {26, 2}, {27, 2}, {29, 4}, {30, 1}, {32, 2}, {33, 2}, {35, 2}, {36, 4}, {43, 1}, {45, 2}, {52, 2}, {56, 1}};
    // In these modules a base word is also held by a symbol of the _syms part, so the same word is
    // added as two fields. In the others the image alone holds it.
    const std::set<int> twinned = {10, 12, 14, 15, 21, 22, 26, 27, 30, 36, 43, 45, 52, 56};
    // Calling image() again for one of these would add a second image row and replace its source
    // bytes, so they are skipped below.
    const std::set<int> here = {17, 23, 24, 26, 27, 29, 30, 32, 33, 34, 36, 39, 43, 47, 55, 58};  // set up already
    for (auto& [n, count] : image_bases) {
        if (!here.count(n)) b.image(n);
        const std::string image = "port_" + ov(n) + "_image";
        if (n == 43) {
            b.field("_ZTI19daObjKm1_Ukishima_c", 8, kActorBase, 0, true);
            // The same word as in the line above: the record lies at 0x02111b00 + 1904 =
            // 0x02112270, and its base word 8 bytes on.
            b.field(image, 0x02112278 - L, kActorBase, 0, true);
            continue;
        }
        if (n == 17) {  // a base word of the image that no symbol of the part holds
            b.field(image, 0x02111c04 - L, kActorBase, 0, true);
            continue;
        }
        if (twinned.count(n) && twin_records().count(n)) {  // a course module: its own records
            const std::vector<std::string>& twins = twin_records().at(n);
            // course() must have found as many records as the table above states. A class added to
            // one list and not to the other ends the process here.
            if (int(twins.size()) != count) fail(ov(n) + ": " + std::to_string(twins.size()) + " base words");
            for (int k = 0; k < count; ++k) {
                const char* target = n == 36 && k == 0 ? kPathBase : kActorBase;
                b.field(twins[k], 8, target, 0, true);
                // The image field's offset is computed from where the record was placed, so the
                // two fields name one word even if the layout moves.
                b.field(image, b.address.at(twins[k]) + 8 - L, target, 0, true);
            }
            continue;
        }
        std::vector<Sym> records;
        for (int k = 0; k < count; ++k) {
            // A made-up place near the start of the image, 16 bytes apart. The base word is 8
            // bytes into the record, so record 1 has it at image offset 0x118.
            const u32 at = L + 0x100 + 16 * u32(k);
            const char* target = n == 36 && k == 0 ? kPathBase : kActorBase;
            if (twinned.count(n)) {
                records.push_back({typeinfo_name(n, k), at, 12});
            }
            b.field(image, at + 8 - L, target, 0, true);
        }
        // Modules with no twin have no records, and they get no _syms part. For the others the
        // rows must be registered before the fields below can use their names.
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
    // Words of the images at their console addresses. All the images named here exist by now,
    // those of modules 18 and 25 since the loop above.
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
    // The image starts at the load base, so the distance from it is the offset in the image
    // symbol.
    for (const At& w : words) b.field("port_" + ov(w.module) + "_image", w.address - L, w.target, 0, true);
}

// Runs the module functions, then derives the rest from what they left in the Builder. common()
// must come before actors(), which points at its record, and courses() before cross_modules().
MembersSet make() {
    Builder b;
    std::vector<u8> arm9(0x2000);
    // The seed is larger than any module number used here, so these bytes follow a sequence of
    // their own.
    for (u64 k = 0; k < arm9.size(); ++k) arm9[k] = pattern(9999, k);
    b.m.set.sources["arm9"] = arm9;
    overlay0(b);
    common(b);
    title(b);
    small_overlays(b);
    framework(b);
    menu(b);
    bodies(b);
    courses(b);
    actors(b);
    cross_modules(b);
    // The parts in blob order: ascending module, an image part before its _syms part.
    std::stable_sort(b.m.set.layout.begin(), b.m.set.layout.end(), [](const ModRow& x, const ModRow& y) {
        // The key is the module number from the three digits in the part name, then whether the
        // name is longer than five characters: "ov043" sorts before "ov043_syms". The sort is
        // stable, so rows keep their order inside a part.
        auto key = [](const ModRow& r) { return std::pair{std::stoi(r.part.substr(2, 3)), r.part.size() > 5}; };
        return key(x) < key(y);
    });
    // Added after the sort because the key could not read a number from this part's name. It
    // therefore stays the last row.
    b.m.set.layout.push_back({"romdata", "data_02001000", 16, "arm9", 0x1000});

    // The cartridge's words: each field's console word holds its target's
    // console address; a word two homes hold is one pointer row.
    std::map<std::pair<int, u32>, ModPointer> words;
    // Fields that share a module and a console address fall together in the map, and the last one
    // counts. That is sound because they carry the same target.
    for (const MemberField& f : b.m.fields) {
        const u32 at = b.address.at(f.field) + f.offset;
        const int target = b.module_of.at(f.target);
        // The map's order also puts the pointer rows in order of module and then address.
        words[{f.module, at}] = {f.module, at, f.console, target};
    }
    for (auto& [key, p] : words) {
        b.m.set.pointers.push_back(p);
        const u32 load = b.load.at(p.module);
        // Overwrites the filler in the source with the console address. An image and the symbols
        // over it read the same source, so both show the value; a word past the source's end is
        // left out.
        put_word(b.m.set.sources[ov(p.module)], load, p.address, p.value);
    }
    // Comes last, when layout, sources and pointer rows are complete.
    module_set_write_tables(b.m.set);
    return b.m;
}

}  // namespace

const MembersSet& members_set() {
    // Built at the first call and kept until the process ends, so references and names taken from
    // it stay valid. A process that starts afresh builds its own copy, with the same contents.
    static const MembersSet set = make();
    return set;
}
