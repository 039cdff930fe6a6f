// Module pointer relinks, the common module's and the cross-module relink as
// start-up runs them.
#include "hosting/static_init.h"
#include "tests/hosting/modules/module_data_fixture.h"

namespace {

class Relinks : public testing::Test {
protected:
    void SetUp() override { apply_module_set(); }
};

// Every home of one module, as bytes.
std::vector<std::vector<u8>> homes_of(int module) {
    std::vector<std::vector<u8>> all;
    const ModuleData& m = module_of(module);
    for (u32 r = 0; r < m.row_count; ++r) all.push_back(bytes_at(m.rows[r].home, m.rows[r].size));
    return all;
}

// The words a relink changed: (row, offset) with the new value.
struct Changed {
    std::string row;
    u32 offset;
    u32 value;
    bool operator==(const Changed&) const = default;
};
std::vector<Changed> run_and_diff(int module, void (*relink)()) {
    std::vector<std::vector<u8>> before = homes_of(module);
    relink();
    std::vector<Changed> changed;
    const ModuleData& m = module_of(module);
    for (u32 r = 0; r < m.row_count; ++r)
        for (u32 k = 0; k + 4 <= m.rows[r].size; k += 4)
            if (std::memcmp(before[r].data() + k, m.rows[r].home + k, 4) != 0)
                changed.push_back({m.rows[r].name, k, word_at(m.rows[r].home + k)});
    return changed;
}

void PrintTo(const Changed& c, std::ostream* os) { *os << c.row << "+" << c.offset << "=" << std::hex << c.value; }

TEST_F(Relinks, OneTypeInformationNameWord) {
    std::vector<Changed> changed = run_and_diff(78, relink_ov078);
    EXPECT_EQ(changed, (std::vector<Changed>{{"_ZTI10daSample_c", 4, host(port_ZTS10daSample_c)}}));
}

TEST_F(Relinks, CastleGrounds) {
    std::vector<Changed> changed = run_and_diff(9, relink_ov009);
    const std::vector<Changed> expected = {
        // Into a named row (inside it), from the pack base.
        {"data_ov009_021122ec", 8, host(data_ov009_021133d4 + 16)},
        // To the gap that reaches furthest of the three that cover the target.
        {"data_ov009_02112bdc", 4, host(port_ov009_gap_02112b6c + 8)},
        // Two gaps cover the target: the one that reaches further.
        {"data_ov009_02112458", 4, host(port_ov009_gap_02112228 + 12)},
        // One cartridge word, held by three gap homes.
        {"port_ov009_gap_02112b74", 4, host(port_ov009_gap_02112dcc)},
        {"port_ov009_gap_02112b6c", 12, host(port_ov009_gap_02112dcc)},
        {"port_ov009_gap_02112b6c", 116, host(port_ov009_gap_02112b6c + 8)},
        {"port_ov009_gap_02112b60", 24, host(port_ov009_gap_02112dcc)},
    };
    // Entries are stored in part order; compare as sets.
    EXPECT_EQ(changed.size(), expected.size());
    for (const Changed& e : expected) EXPECT_NE(std::find(changed.begin(), changed.end(), e), changed.end()) << e.row;
    // Code words of the profiles keep their console addresses; so does the image's copy.
    EXPECT_EQ(word_at(g_profile_OBJ_CASTLE_A), 0x021111c0u);
    EXPECT_EQ(word_at(port_ov009_image + (0x02112b78 - 0x021111A0)), 0x02112dccu);
    // The word into the common module is the cross-module relink's.
    EXPECT_EQ(word_at(data_ov009_02112e14), 0x0210e7c0u);
}

TEST_F(Relinks, CommonModule) {
    std::vector<Changed> changed = run_and_diff(2, relink_ov002);
    const std::vector<Changed> expected = {
        // A named row beginning at the target wins over a longer gap that begins there too.
        {"data_ov002_0210a000", 0, host(data_ov002_0210b470)},
        // ... and over a gap that covers it and reaches further.
        {"data_ov002_0210a050", 0, host(data_ov002_0210e7c0)},
        {"_ZTI12daObjShell_c", 4, host(port_ZTS12daObjShell_c)},
        {"g_profile_OBJ_SHELL", 32, host(port_ZTI12daObjShell_c)},
        {"_ZN3OAM4TIMEE", 4, host(data_ov002_0210a050)},
        {"data_ov002_0210b480", 4, host(data_ov002_0210b4a0)},
        {"data_ov002_0210c000", 16, host(data_ov002_0210c000 + 0x20)},
        {"data_ov002_0210c010", 0, host(data_ov002_0210c000 + 0x20)},
        {"port_ov002_gap_0210b470", 0x14, host(data_ov002_0210b4a0)},
    };
    EXPECT_EQ(changed.size(), expected.size());
    for (const Changed& e : expected) EXPECT_NE(std::find(changed.begin(), changed.end(), e), changed.end()) << e.row;
}

// What the HUD's seat runs for overlay 1: its check (the synthetic set's pack
// is laid out right: no line) and its relink.
TEST_F(Relinks, OverlayOnesPreparationChecksAndRelinksIt) {
    testing::internal::CaptureStderr();
    std::vector<Changed> changed = run_and_diff(1, Ov001_FillAndRelink);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[ov001] PACK BROKEN"), std::string::npos) << err;
    const std::vector<Changed> expected = {
        {"data_ov001_020ab500", 4, host(data_ov001_020ab640)},
        {"data_ov001_020ab700", 0, host(port_ov001_gap_020ab600 + 0x20)},
        {"port_ov001_gap_020ab600", 0x100, host(port_ov001_gap_020ab600 + 0x20)},
    };
    for (const Changed& e : expected) EXPECT_NE(std::find(changed.begin(), changed.end(), e), changed.end()) << e.row;
}

TEST_F(Relinks, TellingRows) {
    // A named row that begins at the target, inside two gaps.
    relink_ov001();
    EXPECT_EQ(word_at(data_ov001_020ab500 + 4), host(data_ov001_020ab640));
    // A gap begins at the target, but the other one reaches further.
    EXPECT_EQ(word_at(data_ov001_020ab700), host(port_ov001_gap_020ab600 + 0x20));
    EXPECT_EQ(word_at(port_ov001_gap_020ab600 + 0x100), host(port_ov001_gap_020ab600 + 0x20));
    // A virtual-table header in a data row; the first word of a type record stays.
    relink_ov003();
    EXPECT_EQ(word_at(data_ov003_020b1634 + 24), host(port_ZTI10dScTitle_c));
    EXPECT_EQ(word_at(port_ZTI10dScTitle_c + 4), host(port_ZTS10dScTitle_c));
    EXPECT_EQ(word_at(port_ZTI10dScTitle_c), 0x02090000u);
    // A word a gap shares with a pack symbol: both homes.
    relink_ov016();
    EXPECT_EQ(word_at(data_ov016_02113038 + 4), host(data_ov016_02113000));
    EXPECT_EQ(word_at(port_ov016_gap_0211302c + 16), host(data_ov016_02113000));
    relink_ov000();
    EXPECT_EQ(word_at(data_ov000_020b3000 + 8), host(port_ov000_gap_020b3040 + 0x10));
    // Unaligned rows around an aligned pointer word.
    relink_ov085();
    EXPECT_EQ(word_at(data_ov085_0212f000 + 4), host(data_ov085_02130212));
}

// ov046 has a relink that stores nothing.
TEST_F(Relinks, EmptyRelink) {
    ASSERT_NE(module_of(46).relink, nullptr);
    EXPECT_TRUE(run_and_diff(46, relink_ov046).empty());
}

// Running relinks again stores the same values; every stored value is the
// address of a byte of a home in .qvstate.
TEST_F(Relinks, RepeatableAndInsideTheImage) {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i) {
        const ModuleData& m = set.modules[i];
        if (!m.relink) continue;
        std::vector<Changed> first = run_and_diff(m.module, m.relink);
        EXPECT_TRUE(run_and_diff(m.module, m.relink).empty()) << m.name;
        for (const Changed& c : first) {
            EXPECT_TRUE(in_qvstate(reinterpret_cast<const void*>(std::uintptr_t(c.value)))) << c.row;
        }
    }
}

// Start-up's two steps: the common module's relink, then the words that point
// into another module's data.
TEST_F(Relinks, StartUpRelinks) {
    main_module_relocate();
    EXPECT_EQ(word_at(data_ov002_0210a050), host(data_ov002_0210e7c0));
    EXPECT_EQ(word_at(data_ov002_0210a000 + 8), 0x020ab600u);

    module_relink_generated();
    // From the common module into ov001, from ov003 into the common module.
    EXPECT_EQ(word_at(data_ov002_0210a000 + 8), host(data_ov001_020ab600));
    EXPECT_EQ(word_at(data_ov003_020b1000), host(data_ov002_0210a050));
    // A level overlay's row and its image copy both point into the common module.
    EXPECT_EQ(word_at(data_ov009_02112e14), host(data_ov002_0210e7c0));
    EXPECT_EQ(word_at(port_ov009_image + (0x02112e14 - 0x021111A0)), host(data_ov002_0210e7c0));
    // An image without a module part: three words into module 91's class table.
    for (u32 k = 0; k < 3; ++k)
        EXPECT_EQ(word_at(port_ov025_image + 0x100 + 4 * k), host(data_ov091_02140000 + 16 * k)) << k;
    // The module relinks' own words are left to them.
    EXPECT_EQ(word_at(data_ov009_02112bdc + 4), 0x02112b74u);
}

}  // namespace
