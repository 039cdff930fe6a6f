// Module layout checks: silent on a correct build, the exact "PACK BROKEN"
// lines on a misplaced one.
#include <algorithm>

#include "tests/hosting/modules/module_data_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

std::string run_all_checks() {
    testing::internal::CaptureStderr();
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].check) set.modules[i].check();
    return testing::internal::GetCapturedStderr();
}

// A correct build prints nothing, before the fill, after it and after the relinks.
TEST(LayoutChecks, CorrectPacksAreSilent) {
    EXPECT_EQ(run_all_checks(), "");
    apply_module_set();
    EXPECT_EQ(run_all_checks(), "");
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].relink) set.modules[i].relink();
    EXPECT_EQ(run_all_checks(), "");
}

// Which modules have a check: every pack with two symbols or more.
TEST(LayoutChecks, ModulesWithAndWithoutChecks) {
    struct Case {
        int module;
        bool check;
    };
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{9, true}, Case{12, true}, Case{44, false},
                   Case{46, true}, Case{78, true}, Case{91, true}})
        EXPECT_EQ(module_of(c.module).check != nullptr, c.check) << c.module;
}

// One comparison: the measured distance is printed signed, right after the plus.
TEST(LayoutChecks, DistanceComparison) {
    static u8 pack[64];
    struct Case {
        int symbol;  // offset of the symbol in the buffer
        int base;
        s32 expected;
        const char* output;
    };
    const Case cases[] = {
        {40, 0, 40, ""},
        {36, 0, 40, "  [ov046] PACK BROKEN: data_ov046_02111268 at +36, ROM says +40\n"},
        {0, 8, 2264, "  [ov046] PACK BROKEN: data_ov046_02111268 at +-8, ROM says +2264\n"},
        {40, 4, 40, "  [ov046] PACK BROKEN: data_ov046_02111268 at +36, ROM says +40\n"},  // base 4 higher
    };
    for (const Case& c : cases) {
        std::string message =
            "  [ov046] PACK BROKEN: data_ov046_02111268 at +%d, ROM says +" + std::to_string(c.expected) + "\n";
        testing::internal::CaptureStderr();
        pack_check_distance(pack + c.symbol, pack + c.base, c.expected, message.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.output) << c.symbol << " " << c.base;
    }
    // The generated form of one comparison, with the symbol 4 bytes higher.
    testing::internal::CaptureStderr();
    pack_check_distance(data_ov009_02112bc4 + 4, data_ov009_021122ec, 2264,
                        "  [ov009] PACK BROKEN: data_ov009_02112bc4 at +%d, ROM says +2264\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [ov009] PACK BROKEN: data_ov009_02112bc4 at +2268, ROM says +2264\n");
}

// The same tables built with 4 bytes added before data_ov009_02112bc4 and the
// filler before data_ov046_02111268 4 bytes short: every symbol from the
// misplaced one on reports, in ascending cartridge order, and the symbols before
// it stay silent.
TEST(LayoutChecks, PaddedBuildPrintsItsLines) {
    std::string expected;
    const ModuleData& ov009 = module_of(9);
    const ModuleDataRow* base = nullptr;
    std::vector<const ModuleDataRow*> symbols;
    for (u32 r = 0; r < ov009.row_count; ++r) {
        if (ov009.rows[r].home == ov009.pack_base) base = &ov009.rows[r];
        if (!ov009.rows[r].gap) symbols.push_back(&ov009.rows[r]);
    }
    ASSERT_NE(base, nullptr);
    std::sort(symbols.begin(), symbols.end(), [](auto* a, auto* b) { return a->address < b->address; });
    for (const ModuleDataRow* s : symbols) {
        if (s->address < 0x02112bc4) continue;
        u32 rom = s->address - base->address;
        expected += "  [ov009] PACK BROKEN: " + std::string(s->name) + " at +" + std::to_string(rom + 4) +
                    ", ROM says +" + std::to_string(rom) + "\n";
    }
    EXPECT_NE(expected.find("data_ov009_02112bc4 at +2268, ROM says +2264\n"), std::string::npos);
    expected += "  [ov046] PACK BROKEN: data_ov046_02111268 at +36, ROM says +40\n"
                "  [ov046] PACK BROKEN: data_ov046_02111278 at +52, ROM says +56\n";

    VornaxRunOptions options;
    options.program = build_paths::pack_probe;
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, expected);
}

// Pack symbols that overlap on the cartridge cannot keep their cartridge
// distances in any pack: the checks compare every symbol with the recipe's
// distance from the base and report the two that follow the symbol they overlap.
TEST(LayoutChecks, OverlappingSymbolsAreReported) {
    VornaxRunOptions options;
    options.program = build_paths::overlap_probe;
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err,
              "  [ov085] PACK BROKEN: data_ov085_0212f008 at +16, ROM says +8\n"
              "  [ov085] PACK BROKEN: data_ov085_0212f024 at +40, ROM says +36\n");
}

}  // namespace
