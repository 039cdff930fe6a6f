// The module rule on the members set at the game's sizes and counts: fills,
// layout checks (silent on this build, the exact lines on a build with a symbol
// misplaced in each kind of module) and relinks, walked field by field.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/minigame_module_seats.h"
#include "qvo/io/io.h"
#include "src/minigames/framework/mg_current.h"
#include "tests/hosting/modules/members/members_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

std::string run_checks() {
    testing::internal::CaptureStderr();
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].check) set.modules[i].check();
    return testing::internal::GetCapturedStderr();
}

void run_own_relinks() {
    for (int n : kMemberModules) module_of(n).relink();
}

// Every member has its three operations, the empty ones too; overlay 0 has no
// layout check.
TEST(MemberImages, EveryMemberHasItsOperations) {
    for (int n : kMemberModules) {
        SCOPED_TRACE(n);
        const ModuleData& m = module_of(n);
        EXPECT_NE(m.fill, nullptr);
        EXPECT_NE(m.relink, nullptr);
        EXPECT_EQ(m.check != nullptr, n != 0);
    }
    // The empty ones are called like any other and do nothing.
    apply_members_set();
    const std::vector<u8> before(g_profile_PL_CLOSET, g_profile_PL_CLOSET + 28);
    testing::internal::CaptureStderr();
    check_ov058();
    relink_ov058();
    relink_ov023();
    relink_ov024();
    relink_ov039();
    relink_ov055();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::vector<u8>(g_profile_PL_CLOSET, g_profile_PL_CLOSET + 28), before);
}

// Every symbol's home holds its part bytes after the fill; every filler of the
// images stays zero through the fills and relinks; the homes keep the
// cartridge's spacing.
TEST(MemberImages, FillsPlaceEverySymbolAndLeaveTheFillersZero) {
    apply_members_set();
    run_own_relinks();
    relink_cross_module();
    apply_members_set();  // the part bytes again, over the relinked words
    const ModuleSet& set = members_set().set;
    for (const ModRow& r : set.layout) {
        if (r.part == "romdata" || r.name.rfind("_image") == r.name.size() - 6) continue;
        u8* home = home_of(r.name);
        ASSERT_NE(home, nullptr) << r.name;
        EXPECT_EQ(std::vector<u8>(home, home + r.size), blob_bytes(r.name)) << r.name;
    }
    run_own_relinks();
    relink_cross_module();
    for (int n : kMemberModules) {
        SCOPED_TRACE(n);
        const ModuleData& m = module_of(n);
        std::vector<bool> covered(m.pack_size, false);
        for (u32 r = 0; r < m.row_count; ++r) {
            if (m.rows[r].gap) continue;
            const u64 at = u64(m.rows[r].home - m.pack_base);
            ASSERT_LE(at + m.rows[r].size, m.pack_size) << m.rows[r].name;
            std::fill(covered.begin() + at, covered.begin() + at + m.rows[r].size, true);
        }
        u64 filler = 0;
        for (u64 k = 0; k < m.pack_size; ++k)
            if (!covered[k]) {
                ++filler;
                EXPECT_EQ(m.pack_base[k], 0) << "pack byte " << k;
            }
        const std::map<int, u64> holes = {
            {0, 0},      {4, 2420},  {5, 16},   {6, 16956}, {7, 8},    {17, 460},  {23, 0},   {24, 3864}, {26, 1208},
            {27, 1364},  {29, 5464}, {30, 1840}, {32, 4124}, {33, 2152}, {34, 2784}, {36, 972}, {39, 148},  {43, 668},
            {47, 2604},  {55, 160},  {58, 0},   {66, 156},  {74, 1164}, {75, 4088}, {77, 1824}, {90, 520},  {92, 468},
            {96, 268}};
        EXPECT_EQ(filler, holes.at(n));
    }
    // The title module's hole and its zero tail.
    const u8* base = data_ov007_020ccb54;
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(base[0x020d7db8 - 0x020ccb54 + k], 0) << k;
    for (u32 k = 0x02103340 - 0x020ccb54; k < 229612; ++k) ASSERT_EQ(base[k], 0) << k;
    // ov017's gap symbols live among the main-memory data, outside its image.
    const ModuleData& ov017 = module_of(17);
    for (const char* gap : {"port_ov017_gap_021114b8", "port_ov017_gap_02111afc"}) {
        const u8* home = home_of(gap);
        EXPECT_TRUE(home < ov017.pack_base || home >= ov017.pack_base + ov017.pack_size) << gap;
    }
}

// The holes of the minigame, actor and versus-entry modules lie at the console's
// places: no symbol covers them, one symbol ends where each begins and another
// begins where it ends, and they stay zero through the fills and relinks.
TEST(MemberImages, TheHolesLieWhereTheConsoleHasThem) {
    apply_members_set();
    run_own_relinks();
    relink_cross_module();
    struct Holes {
        int module;
        u32 base;
        std::vector<std::pair<u32, u32>> holes;  // console offset from the base, bytes
    };
    const Holes table[] = {
        {4, 0x020b944c, {{0x020b948c - 0x020b944c, 2420}}},
        {5, 0x020c2250, {{0x020c2430 - 0x020c2250, 16}}},
        {6, 0x0212b890,
         {{0x0212f4c4 - 0x0212b890, 16700}, {0x0213faa0 - 0x0212b890, 48}, {0x0213fadc - 0x0212b890, 20},
          {0x0213fb04 - 0x0212b890, 48}, {0x0213fbc4 - 0x0212b890, 64}, {0x0213fc10 - 0x0212b890, 76}}},
        {66, 0x0211abe0, {{388, 156}}},
        {74, 0x0212290c, {{108, 1032}, {1444, 132}}},
        {75, 0x0211b524, {{188, 4064}, {8420, 12}, {8492, 12}}},
        {77, 0x02127230, {{16, 1440}, {1596, 124}, {1876, 124}, {2152, 136}}},
        {90, 0x021340e0, {{136, 124}, {348, 124}, {580, 124}, {780, 148}}},
        {92, 0x02132074, {{88, 340}, {604, 128}}},
        {96, 0x02137920, {{184, 124}, {368, 144}}},
    };
    for (const Holes& h : table) {
        const ModuleData& m = module_of(h.module);
        for (auto [start, bytes] : h.holes) {
            SCOPED_TRACE(std::to_string(h.module) + " +" + std::to_string(start));
            const u64 end = u64(start) + bytes;
            bool before = false, after = false;
            for (u32 r = 0; r < m.row_count; ++r) {
                if (m.rows[r].gap) continue;
                const u64 at = u64(m.rows[r].home - m.pack_base);
                EXPECT_FALSE(at < end && at + m.rows[r].size > start) << m.rows[r].name;
                before |= at + m.rows[r].size == start;
                after |= at == end;
            }
            EXPECT_TRUE(before);
            EXPECT_TRUE(after);
            for (u64 k = start; k < end; ++k) ASSERT_EQ(m.pack_base[k], 0) << k;
        }
    }
    // The bodies module's neighbours of its holes, by name.
    const u8* base = data_ov006_0212b890;
    EXPECT_EQ(data_ov006_0212f3bc + 264 - base, 0x0212f4c4 - 0x0212b890);
    EXPECT_EQ(data_ov006_02133600 - base, 0x02133600 - 0x0212b890);
    EXPECT_EQ(port_ZTI17dScMgTrampoline_c - base, 0x0213fad0 - 0x0212b890);
    EXPECT_EQ(port_ZTS17dScMgTrampoline_c - base, 0x0213faf0 - 0x0212b890);
    EXPECT_EQ(port_ZTV17dScMgTrampoline_c - base, 0x0213fb34 - 0x0212b890);
    EXPECT_EQ(port_ZTI18dScMgTrampoline2_c - base, 0x0213fc04 - 0x0212b890);
    EXPECT_EQ(port_ZTS18dScMgTrampoline2_c - base, 0x0213fc5c - 0x0212b890);
    EXPECT_EQ(data_ov006_02143070 + 48 - base, 96272);
    // The odd-placed pair follows without a byte between them.
    EXPECT_EQ(data_ov006_0213c085 - data_ov006_0213c084, 1);
    EXPECT_EQ(module_of(4).pack_size, 27252u);
    EXPECT_EQ(module_of(5).pack_size, 3536u);
    EXPECT_EQ(module_of(6).pack_size, 96272u);
}

// Overlay 0's path-name block is the last gap symbol of the main-memory data,
// its table the first module image.
TEST(MemberImages, OverlayZerosBlocks) {
    ModuleDataSet set = module_data();
    const u8* block = port_ov000_gap_020aa4e0;
    for (u32 i = 0; i < set.count; ++i) {
        for (u32 r = 0; r < set.modules[i].row_count; ++r) {
            if (set.modules[i].rows[r].gap && set.modules[i].module != 0) {
                EXPECT_LT(set.modules[i].rows[r].home, block) << set.modules[i].rows[r].name;
            }
        }
        if (set.modules[i].pack_base) {
            EXPECT_LE(module_of(0).pack_base, set.modules[i].pack_base) << set.modules[i].name;
        }
    }
    EXPECT_EQ(module_of(0).pack_base, data_ov000_020bd4b8);
    EXPECT_EQ(module_of(0).pack_size, 8232u);
    EXPECT_LT(block, data_ov000_020bd4b8);
}

// The layout checks print nothing on this build, before the fill and after it.
TEST(MemberImages, ChecksAreSilentOnThisBuild) {
    EXPECT_EQ(run_checks(), "");
    apply_members_set();
    run_own_relinks();
    EXPECT_EQ(run_checks(), "");
}

// The same set built with one symbol misplaced in each kind of module: the title
// module (into its hole), a base that is not the part's first (ov017, ov024),
// a profile as the base (ov039), parts that are all zero (ov023) or in console
// order (ov043, ov055). Each check prints, in console order, every symbol from
// the misplaced one on with its distance, against the manifest's offsets.
TEST(MemberImages, AMisplacedSymbolInEachKindOfModule) {
    const std::map<std::string, long long> pads = {
        {"data_ov007_020d7dc0", -4}, {"g_profile_KS_MIZU", 4}, {"data_ov023_0211209c", 4},
        {"data_ov024_02113960", -4}, {"data_ov039_021118ec", 4}, {"data_ov043_02111b08", 4},
        {"g_profile_GARRO", 4}, {"data_ov004_020b9e00", 4}, {"g_profile_MINIGAME", 4},
        {"data_ov005_020c24d8", 4}, {"data_ov005_020c2c28", 4},
        {"_ZTI17dScMgTrampoline_c", -4}, {"g_profile_TSUBOMIN", 4}, {"data_ov092_02132568", 4}};
    // And the first class profile of every other course, actor and versus-entry module.
    std::map<std::string, long long> all = pads;
    for (const char* profile : {"g_profile_WL_POLELIFT", "g_profile_FRS_ICEBLOCK", "g_profile_WC_MIZU", "g_profile_MONKEY_STAR", "g_profile_TD_WATER", "g_profile_TT_WATER", "g_profile_RC_HANE", "g_profile_KM3_DORIFU", "g_profile_MABUTO", "g_profile_ZUBIKING", "g_profile_ENTRY", "g_profile_HOIRI", "g_profile_SHARK", "g_profile_TORNADO"})
        all[profile] = 4;
    const ModuleSet& set = members_set().set;
    std::string expected;
    for (int n : kMemberModules) {
        if (n == 0) continue;
        char part[16];
        std::snprintf(part, sizeof part, "ov%03d_syms", n);
        std::vector<const ModRow*> rows;
        for (const ModRow& r : set.layout)
            if (r.part == part && r.name.find("_gap_") == std::string::npos) rows.push_back(&r);
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->source_offset < b->source_offset; });
        long long shift = 0;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            if (auto p = all.find(rows[k]->name); p != all.end()) shift += p->second;
            const u64 rom = rows[k]->source_offset - rows[0]->source_offset;
            if (shift)
                expected += "  [" + std::string(part, 5) + "] PACK BROKEN: " + rows[k]->name + " at +" +
                            std::to_string((long long)rom + shift) + ", ROM says +" + std::to_string(rom) + "\n";
        }
    }
    for (const char* line : {"  [ov043] PACK BROKEN: data_ov043_02111b08 at +12, ROM says +8\n",
                             "  [ov007] PACK BROKEN: data_ov007_020d7dc0 at +45672, ROM says +45676\n",
                             "  [ov007] PACK BROKEN: data_ov007_02104c28 at +229584, ROM says +229588\n",
                             "  [ov007] PACK BROKEN: g_profile_QVNT at +222988, ROM says +222992\n",
                             "  [ov007] PACK BROKEN: _ZTS9dScQVNT_c at +222996, ROM says +223000\n",
                             "  [ov007] PACK BROKEN: _ZTI9dScQVNT_c at +223008, ROM says +223012\n",
                             "  [ov007] PACK BROKEN: _ZTIN9dScQVNT_c15graphCallback_cE at +223020, ROM says +223024\n",
                             "  [ov007] PACK BROKEN: _ZTSN9dScQVNT_c15graphCallback_cE at +223080, ROM says +223084\n",
                             "  [ov039] PACK BROKEN: data_ov039_021118ec at +188, ROM says +184\n",
                             "  [ov055] PACK BROKEN: g_profile_GARRO at +48, ROM says +44\n",
                             "  [ov023] PACK BROKEN: data_ov023_0211209c at +16, ROM says +12\n",
                             "  [ov017] PACK BROKEN: g_profile_KS_MIZU at +376, ROM says +372\n",
                             "  [ov024] PACK BROKEN: data_ov024_0211397c at +3976, ROM says +3980\n",
                             "  [ov004] PACK BROKEN: data_ov004_020b9e00 at +2488, ROM says +2484\n",
                             "  [ov004] PACK BROKEN: data_ov004_020bfeb4 at +27244, ROM says +27240\n",
                             "  [ov005] PACK BROKEN: g_profile_MINIGAME at +500, ROM says +496\n",
                             "  [ov006] PACK BROKEN: _ZTI17dScMgTrampoline_c at +82492, ROM says +82496\n",
                             "  [ov006] PACK BROKEN: data_ov006_02143070 at +96220, ROM says +96224\n",
                             "  [ov092] PACK BROKEN: data_ov092_02132568 at +1272, ROM says +1268\n"})
        EXPECT_NE(expected.find(line), std::string::npos) << line;
    EXPECT_EQ(expected.find("data_ov043_02111b04"), std::string::npos);
    // The bodies module: the 566 symbols from the first trampoline scene's record on.
    std::size_t ov006 = 0;
    for (std::size_t at = 0; (at = expected.find("[ov006]", at)) != std::string::npos; ++at) ++ov006;
    EXPECT_EQ(ov006, 566u);
    for (int n : {26, 27, 29, 30, 32, 33, 36, 47, 66, 74, 75, 77, 90, 96}) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "[ov%03d]", n);
        EXPECT_NE(expected.find(tag), std::string::npos) << tag;
    }
    EXPECT_EQ(expected.find("data_ov006_0213fa9c"), std::string::npos);
    EXPECT_EQ(expected.find("data_ov007_020ccb58"), std::string::npos);

    VornaxRunOptions options;
    options.program = build_paths::members_probe;
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, expected);
}

// Every pointer field of the set, walked from the set's own list: the console
// address after the fill, the host address of its target after its pass; each
// pass writes its own fields and none of the other's; a second run changes
// nothing.
TEST(MemberImages, RelinksWriteEveryFieldOfTheirList) {
    apply_members_set();
    const std::vector<MemberField>& fields = members_set().fields;
    std::map<int, int> own, cross;
    for (const MemberField& f : fields) {
        ASSERT_EQ(word_at(home_of(f.field) + f.offset), f.console) << f.field << " +" << f.offset;
        ++(f.cross ? cross : own)[f.module];
    }
    EXPECT_EQ(own, (std::map<int, int>{{0, 2058}, {4, 298}, {5, 32},  {6, 1258}, {7, 667},  {17, 11}, {26, 58}, {27, 48},
                                       {29, 14},  {30, 58}, {32, 5},  {33, 25},  {34, 47},  {36, 51}, {43, 25}, {47, 15},
                                       {66, 2},   {74, 26}, {75, 71}, {77, 10},  {90, 8},   {92, 5},  {96, 4}}));
    int crossing = 0;
    for (auto& [module, n] : cross) crossing += n;
    EXPECT_EQ(crossing, 256);
    EXPECT_EQ(cross.at(2), 34);
    EXPECT_EQ(cross.at(4), 35);
    EXPECT_EQ(cross.at(6), 20);
    EXPECT_EQ(cross.at(75), 5);

    auto expect = [&](bool own_done, bool cross_done) {
        for (const MemberField& f : fields) {
            const bool done = f.cross ? cross_done : own_done;
            const u32 want = done ? host(home_of(f.target) + f.addend) : f.console;
            EXPECT_EQ(word_at(home_of(f.field) + f.offset), want) << f.field << " +" << f.offset;
        }
    };
    relink_cross_module();
    expect(false, true);
    run_own_relinks();
    expect(true, true);
    run_own_relinks();
    relink_cross_module();
    expect(true, true);

    // The telling fields.
    EXPECT_EQ(word_at(data_ov004_020b9e00), host(data_ov004_020ba944));
    EXPECT_EQ(word_at(data_ov004_020ba030), host(data_ov004_020ba5f4));
    EXPECT_EQ(word_at(data_ov004_020bc288 + 16), host(data_ov004_020b9e64));
    EXPECT_EQ(word_at(data_ov004_020bc6ac + 8), host(data_ov004_020ba000));
    EXPECT_EQ(word_at(data_ov004_020bc6e8 + 12), host(data_ov004_020b9f54));
    EXPECT_EQ(word_at(data_ov004_020bc020 + 24), host(port_ZTIN11dScMgBase_c15graphCallback_cE));
    EXPECT_EQ(word_at(port_ZTIN10dMgPsOpt_c11TouchIcon_cE + 16), host(port_ZTIN10dMgPsOpt_c11TouchIcon_cE));
    EXPECT_EQ(word_at(data_ov075_0211d2ac + 84), host(port_ZTI10dScEntry_c));
    EXPECT_EQ(word_at(data_ov075_0211cfe8 + 20), host(data_ov075_0211c934));
    EXPECT_EQ(word_at(data_ov074_02122f3c + 136), host(data_ov074_02123030));
    // The pointer table's words each point at a record of their own.
    std::set<u32> pointed;
    for (u32 k = 0; k < 141; ++k) pointed.insert(word_at(data_ov004_020b9e00 + 4 * k));
    EXPECT_EQ(pointed.size(), 141u);
    EXPECT_EQ(word_at(port_ov017_gap_02111a50 + 12), host(port_ov017_gap_02111afc + 112));
    EXPECT_EQ(word_at(data_ov007_020ea6ec + 14044), host(data_ov007_020d0f0f));
    EXPECT_EQ(word_at(data_ov007_020ccb7d + 3), host(data_ov007_020ccb54));
    EXPECT_EQ(word_at(port_ZTSN9dScQVNT_c15graphCallback_cE + 36), host(port_ZTI9dScQVNT_c));
    // Word 2 of one typeinfo record is the cross pass's; the others keep the cartridge's value.
    EXPECT_EQ(word_at(port_ZTI19daObjKm1_Ukishima_c + 8), host(port_ov002_gap_021089ec));
    EXPECT_EQ(word_at(port_ov043_image + 0x02112278 - 0x021111A0), host(port_ov002_gap_021089ec));
    const std::pair<const u8*, const char*> records[] = {
        {port_ZTI21daObjKm1_Kurumajiku_c, "_ZTI21daObjKm1_Kurumajiku_c"},
        {port_ZTI17daObjKm1_Kuruma_c, "_ZTI17daObjKm1_Kuruma_c"},
        {port_ZTI17daObjKm1_Dorifu_c, "_ZTI17daObjKm1_Dorifu_c"}};
    for (auto& [ti, name] : records) {
        const std::vector<u8> part = blob_bytes(name);
        EXPECT_EQ(word_at(ti), word_at(part.data())) << name;
        EXPECT_EQ(word_at(ti + 8), word_at(part.data() + 8)) << name;
        EXPECT_NE(word_at(ti + 4), word_at(part.data() + 4)) << name;
    }
    EXPECT_EQ(word_at(port_ZTI19daObjKm1_Ukishima_c), word_at(blob_bytes("_ZTI19daObjKm1_Ukishima_c").data()));
}

// The cross-module fields after every module's own relink: unchanged, each twin
// with its copy; word 0 of every typeinfo record and the framework's base word
// keep what the fill loaded.
TEST(MemberImages, CrossFieldsStayThroughEveryOwnRelink) {
    apply_members_set();
    relink_cross_module();
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].relink) set.modules[i].relink();
    for (const MemberField& f : members_set().fields) {
        if (!f.cross) continue;
        EXPECT_EQ(word_at(home_of(f.field) + f.offset), host(home_of(f.target) + f.addend)) << f.field << " +" << f.offset;
    }
    for (u32 e = 0; e < 17; ++e)
        EXPECT_EQ(word_at(port_ZN3OAM15MM_PLAYER_ICONSE + 4 * e), word_at(port_ov002_gap_0210c168 + 12 + 4 * e)) << e;
    EXPECT_EQ(word_at(port_ZN3OAM15MM_PLAYER_ICONSE + 64), word_at(port_ZN3OAM15MM_PLAYER_ICONSE + 20));
    const u32 buranko = 0x02112a00 + u32(port_ZTI16daObjRcBuranko_c - data_ov036_02112a00);
    EXPECT_EQ(word_at(port_ov036_image + buranko + 8 - 0x021111A0), host(port_ov002_gap_0210af0c));
    EXPECT_EQ(word_at(port_ov036_image + buranko + 8 - 0x021111A0), word_at(port_ZTI16daObjRcBuranko_c + 8));
    const std::vector<u8> framework = blob_bytes("_ZTI11dScMgBase_c");
    EXPECT_EQ(word_at(port_ZTI11dScMgBase_c + 8), word_at(framework.data() + 8));
    for (u32 i = 0; i < set.count; ++i)
        for (u32 r = 0; r < set.modules[i].row_count; ++r) {
            const ModuleDataRow& row = set.modules[i].rows[r];
            if (std::string(row.name).rfind("_ZTI", 0) != 0) continue;
            EXPECT_EQ(word_at(row.home), word_at(blob_bytes(row.name).data())) << row.name;
        }
}

// A module whose set-up never runs keeps its console values, while its cross
// field is written at start-up.
TEST(MemberImages, AModuleNeverSetUpKeepsItsConsoleValues) {
    apply_members_set();
    relink_cross_module();
    for (int n : kMemberModules)
        if (n != 17) module_of(n).relink();
    for (const MemberField& f : members_set().fields)
        if (f.module == 17) {
            const u32 want = f.cross ? host(home_of(f.target) + f.addend) : f.console;
            EXPECT_EQ(word_at(home_of(f.field) + f.offset), want) << f.field << " +" << f.offset;
        }
}

// The minigame scenes' module set-ups, once each: overlay 4's and overlay 6's
// checks (silent with the program's own layout) and relinks, the graphics
// block's line with the four words as the fill left them, overlay 5's check
// and relink and the menu's shape checks (silent too); a second call checks
// and relinks nothing and prints nothing.
TEST(MinigameModules, TheSetUpsRunTheirChecksOnceAndSeatTheGraphicsBlock) {
    apply_members_set();
    const u8* block = home_of("data_ov004_020bc03c");
    u32 words[4];
    std::memcpy(words, block, sizeof words);
    const u8* field = home_of("data_ov004_020b9e00");
    const u32 console = word_at(field);
    testing::internal::CaptureStderr();
    mg_seat_graphics_block();
    hosted_scene_seat(5, nullptr);
    const std::string first = testing::internal::GetCapturedStderr();
    char line[160];
    std::snprintf(line, sizeof line,
                  "  [scene] minigame graphics block seated: data_ov004_020bc03c at %p was {%08X,%08X,%08X,%08X}\n",
                  static_cast<const void*>(block), words[0], words[1], words[2], words[3]);
    // The members' menu table holds no word the scene fill knows: all 18 stay.
    EXPECT_EQ(first, std::string(line) +
                         "  [mgm] VTABLE SHAPE: port_scene_fill_rom left 18 raw QV word(s) in the 18-slot table, "
                         "expected 7 (the class's own overrides)\n");
    EXPECT_NE(word_at(field), console) << "overlay 4 is relinked";
    testing::internal::CaptureStderr();
    mg_seat_graphics_block();
    hosted_scene_seat(5, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// With the menu's launch table and what follows it each four bytes further on
// (a build with those symbols misplaced), the menu's set-up prints its two
// shape lines once, after overlay 5's own check lines and after the graphics
// block's line.
TEST(MinigameModules, AMisplacedMenuModulePrintsTheTwoShapeLinesOnce) {
    VornaxRunOptions options;
    options.program = build_paths::members_probe;
    options.args = {"--minigame", "seats"};
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 0);
    const std::string vtable =
        "  [mgm] PACK BROKEN: the vtable is 76 bytes before the launch table, the ROM says 0x48 (18 slots)\n";
    const std::string launch =
        "  [mgm] PACK BROKEN: the launch table is 1876 bytes, the ROM says 1872 (36 rows of 0x34)\n";
    for (const std::string& l : {vtable, launch}) {
        ASSERT_NE(run.err.find(l), std::string::npos) << l << run.err;
        EXPECT_EQ(run.err.find(l), run.err.rfind(l)) << "once: " << l;
    }
    const std::size_t block = run.err.find("  [scene] minigame graphics block seated: data_ov004_020bc03c at ");
    ASSERT_NE(block, std::string::npos) << run.err;
    EXPECT_LT(run.err.rfind("  [ov004] PACK BROKEN: "), run.err.find("  [ov006] PACK BROKEN: "));
    EXPECT_LT(run.err.rfind("  [ov006] PACK BROKEN: "), block);
    EXPECT_LT(block, run.err.find("  [ov005] PACK BROKEN: g_profile_MINIGAME at +500, ROM says +496\n"));
    EXPECT_LT(run.err.rfind("  [ov005] PACK BROKEN: "), run.err.find(vtable));
    EXPECT_LT(run.err.find(vtable), run.err.find(launch));
}

// The spawn gate's mount of the minigame overlays: only a minigame class id
// (361 to 390) seats the graphics block, once per run whatever ids follow;
// every other id leaves it as it was; the mounted line comes once with it.
TEST(MinigameModules, OnlyAMinigameIdMountsTheOverlaysAndOnlyOnce) {
    struct Case {
        std::vector<std::string> ids;
        std::size_t seated;
    };
    const Case cases[] = {
        {{"0", "5", "360", "391", "511"}, 0},
        {{"361"}, 1},
        {{"390"}, 1},
        {{"100", "375", "361", "390", "375"}, 1},
    };
    const std::string seated = "  [scene] minigame graphics block seated: data_ov004_020bc03c at ";
    for (const Case& c : cases) {
        VornaxRunOptions options;
        options.program = build_paths::members_probe;
        options.args = {"--minigame", "mount"};
        options.args.insert(options.args.end(), c.ids.begin(), c.ids.end());
        VornaxRun run = run_vornax(options);
        EXPECT_EQ(run.exit_code, 0);
        std::size_t count = 0;
        for (std::size_t at = run.err.find(seated); at != std::string::npos; at = run.err.find(seated, at + 1)) ++count;
        EXPECT_EQ(count, c.seated) << c.ids.front() << "\n" << run.err;
        const std::string mounted =
            "[scene] ov004+ov006 mounted and all 35 overlay constructors run (ov004 4/4, ov006 31/31)\n";
        std::size_t mounts = 0;
        for (std::size_t at = run.out.find(mounted); at != std::string::npos; at = run.out.find(mounted, at + 1)) ++mounts;
        EXPECT_EQ(mounts, c.seated) << c.ids.front() << "\n" << run.out;
    }
}

// A module's bytes by cartridge address: inside one symbol's home, or none
// where no one symbol holds them whole.
TEST(ModuleAddressHome, FindsTheBytesInsideOneSymbolOnly) {
    apply_members_set();
    u8* const block = home_of("data_ov004_020beb60");  // 20 bytes
    struct Case {
        u32 address, length;
        long offset;  // from the symbol's home; -1: none
    };
    const Case cases[] = {
        {0x020beb60, 4, 0}, {0x020beb68, 4, 8}, {0x020beb70, 4, 16}, {0x020beb73, 1, 19},
        {0x020beb71, 4, -1}, {0x020beb60, 21, -1}, {0x020beb5f, 2, -1}, {0xFFFFFFFF, 4, -1},
    };
    for (const Case& c : cases) {
        u8* const home = module_address_home(4, c.address, c.length);
        EXPECT_EQ(home, c.offset < 0 ? nullptr : block + c.offset) << std::hex << c.address << " +" << c.length;
    }
    EXPECT_EQ(module_address_home(250, 0x020beb60, 4), nullptr) << "no such module";
}

// The framework's current minigame as the band reads it: the pointer word of
// overlay 4 (data_ov004_020beb68) and the gap word after it, as the framework
// left them; the scene's profile id from its fBase_c field.
TEST(MinigameCurrentScene, TheFrameworkWordsGiveTheSceneItsIdAndTheGap) {
    apply_members_set();
    ASSERT_TRUE(io_init());
    u8* const pointer = module_address_home(4, 0x020beb68, 4);
    ASSERT_NE(pointer, nullptr);
    constexpr u32 kScene = 0x02380000;  // a scene object in main memory
    u8* const scene = reinterpret_cast<u8*>(std::uintptr_t{kScene});
    struct Case {
        u32 pointer;
        u16 profile;
        s32 gap;
        u32 scene;  // what the framework's current minigame reads as
        int id;
    };
    const Case cases[] = {
        {0, 370, 0, 0, -1}, {kScene, 370, 32, kScene, 370}, {kScene, 361, -8, kScene, 361},
        {kScene, 511, 0, kScene, 511}, {kScene, 512, 0, kScene, -1}, {kScene, 0xFFFF, 0, kScene, -1},
        {0x00001000, 370, 0, 0, -1},  // not held memory
        {0xFFFFFFF8, 370, 0, 0, -1},
    };
    for (const Case& c : cases) {
        std::memcpy(pointer, &c.pointer, 4);
        std::memcpy(pointer + 4, &c.gap, 4);
        std::memcpy(scene + 12, &c.profile, 2);
        EXPECT_EQ(mg_current_scene(), c.scene) << std::hex << c.pointer;
        EXPECT_EQ(mg_current_scene_id(), c.id) << std::hex << c.pointer << " profile " << std::dec << c.profile;
        EXPECT_EQ(mg_framework_gap(), c.gap);
    }
    std::memset(pointer, 0, 8);  // no minigame is current again
}

}  // namespace
