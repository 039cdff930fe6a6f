// The module rows and once blocks of the course modules, and the checks their
// units share: the actor overlays' set-up list runs the rows of a mounted
// module (one line each, over the module's number and routines); a module's
// once block runs its body once, its flag in the console memory image; a
// module that makes files of its own sets them up before its routines and
// hands them out as one record in list order; a plain check of a class's
// cells says in one line when the build gives none and latches; the tail
// guard traps the cells past a table's end and aborts on one that holds a
// word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosting/units/hosting_unit.h"
#include "hosting/units/unit_cells.h"
#include "src/framework/hosting_parts.h"
#include "src/framework/module_files.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

// A named namespace: the once flags and the module data are members of
// templates over these names, in the image only with external linkage.
namespace module_rows_test {

std::vector<int> g_calls;
void first() { g_calls.push_back(1); }
void second() { g_calls.push_back(2); }

struct TwoFiles {
    P32<SharedFilePtr> near, far;
};
constexpr u16 kNearFile = 0x8121, kFarFile = 0x8122;
using TwoFileData = RowModuleData<NoModule, FileNumbers<kNearFile, kFarFile>, NoVariants, TwoFiles>;

struct Alpha_module : ModuleSetUp<201, &first, &second> {};
struct Beta_module : ModuleSetUp<202, &second> {};
using OnceBlock = Module<203, false, &second, &first>;
struct Gamma_module : ModuleSetUp<203, &OnceBlock::set_up> {};
struct Delta_module : ModuleWithData<204, TwoFileData, &first> {};
using Modules = UnitModuleList<Alpha_module, Beta_module, Gamma_module, Delta_module>;

struct ModuleRowsTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 16;
    void SetUp() override {
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        g_calls.clear();
    }
    void TearDown() override { game_heap::uninstall(); }
};

TEST_F(ModuleRowsTest, TheListRunsTheRowsOfTheMountedModuleInOrder) {
    const struct {
        int module;
        std::vector<int> calls;
    } cases[] = {{201, {1, 2}}, {202, {2}}, {205, {}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        g_calls.clear();
        Modules::run(c.module);
        EXPECT_EQ(g_calls, c.calls);
    }
}

// The flag is the process's: the first run anywhere is the only one.
TEST_F(ModuleRowsTest, AModulesOnceBlockRunsItsBodyInOrderOnceWithItsFlagInTheImage) {
    const bool ran_before = OnceBlock::once != 0;
    Modules::run(203);
    Modules::run(203);
    OnceBlock::set_up();
    const std::vector<int> body = {2, 1};
    EXPECT_EQ(g_calls, ran_before ? std::vector<int>() : body);
    EXPECT_EQ(OnceBlock::once, 1);
    const u8* flag = &OnceBlock::once;
    EXPECT_GE(flag, vornax_qvstate_begin);
    EXPECT_LT(flag, vornax_qvstate_end) << "a savestate carries the flag";
}

TEST_F(ModuleRowsTest, AModuleWithFilesMakesThemBeforeItsRoutinesAndHandsThemOutInListOrder) {
    Modules::run(204);
    EXPECT_EQ(g_calls, std::vector<int>{1});
    using Data = UnitModule<Delta_module>;
    ASSERT_TRUE(Data::built());
    const TwoFiles* files = Data::files_record();
    ASSERT_NE(files, nullptr);
    ASSERT_NE(files->near.get(), nullptr);
    ASSERT_NE(files->far.get(), nullptr);
    EXPECT_EQ(files->near->file_id, kNearFile);
    EXPECT_EQ(files->far->file_id, kFarFile);
    EXPECT_EQ(files->near.get(), Data::file_of(kNearFile));
}

// ---- The checks ----

s32 entry_zero(void*) { return 0; }
s32 entry_one(void*) { return 1; }
StateEntry* const kEntries[2] = {&entry_zero, &entry_one};
u32 word_of(StateEntry* e) { return p32_narrow(reinterpret_cast<const void*>(e)); }

// A case of a check over cells: the cell it varies, and the line it aborts
// with (null: it seats).
struct CellCase {
    const char* name;
    StateMemberFn cell;
    const char* death;
};

// Runs the step in a child that must abort with `death` when one is given
// (false), else here (true: its effects are there to see).
template <class Step> bool ran_here(const char* death, Step step) {
    if (death) {
        EXPECT_DEATH(step(), death);
        return false;
    }
    step();
    return true;
}

constexpr UnitPlainCheck kPlain = unit_plain_check(
    "ovtest", "bullet.states", "bullet.state_words", 2, "test cells",
    "FATAL: TEST state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");

TEST(UnitPlainCheck, ABuildWithoutTheCellsSaysSoOnceAndChecksNothing) {
    TestGameData data;
    bool done = false;
    testing::internal::CaptureStderr();
    unit_plain_check_once(done, kPlain, kEntries);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ovtest] this build's tables give no test cells: not checked, none seated\n");
    EXPECT_TRUE(done);
    // Latched: cells bound later are left as they are.
    StateMemberFn cells[2] = {{0x02100000, 0}, {0x02100008, 0}};
    const u32 words[2] = {0x02100000, 0x02100008};
    data.bind("bullet.states", cells).bind("bullet.state_words", words);
    unit_plain_check_once(done, kPlain, kEntries);
    EXPECT_EQ(cells[0].function, 0x02100000u);
}

TEST(UnitPlainCheck, EachCellIsTheCartridgesWordOrTheClassLineAborts) {
    const CellCase cases[] = {
        {"the cartridge's words", {0x02100008, 0}, nullptr},
        {"another word", {0x02100010, 0}, "FATAL: TEST state 1: the mount holds 02100010/0, .*WRONG BYTES"},
        {"an adjustment", {0x02100008, 4}, "FATAL: TEST state 1: the mount holds 02100008/4, .*WRONG BYTES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateMemberFn cells[2] = {{0x02100000, 0}, c.cell};
        const u32 words[2] = {0x02100000, 0x02100008};
        TestGameData data;
        data.bind("bullet.states", cells).bind("bullet.state_words", words);
        bool done = false;
        if (!ran_here(c.death, [&] { unit_plain_check_once(done, kPlain, kEntries); })) continue;
        EXPECT_TRUE(done);
        EXPECT_EQ(cells[0].function, word_of(&entry_zero));
        EXPECT_EQ(cells[1].function, word_of(&entry_one));
    }
}

TEST(UnitTailGuard, EmptyTailCellsGetTheirTrapsAndOneHoldingAWordAborts) {
    constexpr const char* kLine = "FATAL: test tail cell [%u] reads %08x/%08x and the ROM never writes it\n";
    const CellCase cases[] = {
        {"empty", {0, 0}, nullptr},
        {"a word", {0x02100000, 0}, "FATAL: test tail cell \\[3\\] reads 02100000/00000000 "},
        {"an adjustment", {0, 4}, "FATAL: test tail cell \\[3\\] reads 00000000/00000004 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateMemberFn cells[4] = {{1, 0}, {2, 0}, {0, 0}, c.cell};
        if (!ran_here(c.death, [&] { unit_tail_guard(kLine, cells, 2, kEntries); })) continue;
        EXPECT_EQ(cells[1].function, 2u) << "the cells before the tail stay";
        EXPECT_EQ(cells[2].function, word_of(&entry_zero));
        EXPECT_EQ(cells[3].function, word_of(&entry_one));
    }
}

}  // namespace module_rows_test
