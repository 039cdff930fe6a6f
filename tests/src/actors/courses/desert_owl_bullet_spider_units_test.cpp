// The units of the desert, owl, bullet and spider-and-eye modules through the
// program's own registry rows: each class's seat slot by slot, the units'
// traps and probes, each cell check's two faults and its good run, the
// rolling cube's tail guard, and the once blocks across two registration
// passes with their file references on the game's destructor chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/slots.h"
#include "hosting/states/state_services.h"
#include "src/actors/courses/desert_units.h"
#include "src/actors/courses/owl_unit.h"
#include "src/actors/enemy/bullet.h"
#include "src/actors/enemy/spider_eye_unit.h"
#include "src/files/shared_file.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/registered_class.h"

namespace desert_owl_bullet_spider_units_test {

using namespace slot;

// ---- Objects and cells of the tests' own making ----

alignas(16) unsigned char g_block[4096];
// Makes an actor without running a constructor: a zeroed block that gets an id and a seat. The
// zeroing comes first or it would wipe both. There is one block, so each call overwrites the
// object of the call before, and a test can hold only one at a time.
template <class Seat> dActor_c* object_on(u16 id, const Seat& table) {
    std::memset(g_block, 0, sizeof g_block);
    auto* a = reinterpret_cast<dActor_c*>(g_block);
    a->profileId = id;
    seat_bind(g_block, table);
    return a;
}

// Pairs holding words from `first` (0x40 apart), adjustment 0, and the words.
struct Cells {
    // The pairs are what a check reads and then overwrites with host entries; the words are the
    // separate list it compares them with. Both start out equal, so a test that changes one pair
    // makes exactly one disagreement.
    std::vector<StateMemberFn> pairs;
    std::vector<u32> words;
    Cells(u32 first, u32 count) {
        for (u32 i = 0; i < count; ++i) {
            words.push_back(first + 0x40 * i);
            // With first = 0x02120000, pair 7 holds 0x02120000 + 7 * 0x40 = 0x021201C0.
            pairs.push_back({first + 0x40 * i, 0});
        }
    }
};
// One check of the units: its row, its keys (as the tests name them), its
// entries and the first of the words the test gives its cells.
struct Check {
    const char* name;
    const UnitCellCheck* check;
    DataKeyFor<void> cells, words;
    // A view of one of the arrays below. Entry i is the host entry that pair i must hold after a
    // good run.
    std::span<StateEntry* const> entries;
    u32 first_word;
};
// The count is in pairs, not in cells. A factor of 2 marks the units whose cell or row is made of
// two pairs, so that pairs 2k and 2k + 1 belong to cell k.
constexpr auto kBossEntries = idle_cells<Palmaro_row, 2 * kPalmaroStateCells>;
constexpr auto kCubeEntries = idle_cells<Zorbox_row, kZorboxStateRecords>;
constexpr auto kCactusEntries = idle_cells<daKakut_c_row, kPricktonStateRecords>;
// The owl's entries are built from the class's own StateRoutine type, where the other units' come
// from their registry row.
constexpr auto kOwlEntries = unit_cell_entries<&TuwitTheOwl::StateRoutine, 2 * kTuwitStateCells>;
constexpr auto kBulletEntries = idle_cells<Bullet_row, kBulletStateCells>;
constexpr auto kSpiderEntries = idle_cells<Crawlix_row, 2 * kCrawlixStateRows>;
constexpr auto kEyeEntries = idle_cells<Oculon_row, 2 * kOculonStateRows>;
// The order matters to two_passes_run, whose exit codes 10 to 16 count through this table. A
// unit's first word is also the base of the addresses that the expected lines of the death tests
// spell out.
const Check kChecks[] = {
    {"Palmaro", &kPalmaroCells, "palmaro.states", "palmaro.state_words", kBossEntries, 0x02120000},
    {"ov092", &kZorboxRecords, "zorbox.state_records", "ov092.state_seat_words", kCubeEntries, 0x02131000},
    {"ov096", &kPricktonRecords, "prickton.state_records", "ov096.state_seat_words", kCactusEntries, 0x02136000},
    {"TuwitTheOwl", &kTuwitCells, "tuwit.states", "tuwit.state_words", kOwlEntries, 0x02133000},
    {"BULLET", &kBulletCells, "bullet.states", "bullet.state_words", kBulletEntries, 0x020F0000},
    {"Crawlix", &kCrawlixSources, "crawlix.state_sources", "crawlix.state_words", kSpiderEntries, 0x02121800},
    {"Oculon", &kOculonSources, "oculon.state_sources", "oculon.state_words", kEyeEntries, 0x02121000},
};
const Check& check_named(const std::string& name) {
    for (const Check& c : kChecks)
        if (name == c.name) return c;
    // A misspelt name inside a death test ends the child without the expected line, so the test
    // fails instead of passing on any death.
    std::abort();
}

// A check's cells and words bound under its keys.
struct Bound {
    // Declared before the data, so the vectors exist when their addresses are bound and are
    // destroyed after the bindings' owner. They may not grow once bound, because growth would move
    // their storage.
    Cells cells;
    TestGameData data;
    explicit Bound(const Check& c) : cells(c.first_word, c.check->count) {
        data.bind(c.cells, cells.pairs.data(), cells.pairs.size() * sizeof(StateMemberFn));
        data.bind(c.words, cells.words.data(), cells.words.size() * sizeof(u32));
    }
};
// The check over its bound cells with pair `pair` holding (word, delta).
void run_broken(const char* name, u32 pair, u32 word, s32 delta) {
    const Check& c = check_named(name);
    Bound b(c);
    // The list of words keeps the original value, so the check finds this pair at odds with it and
    // the other pairs in order.
    b.cells.pairs[pair] = {word, delta};
    unit_cell_check(*c.check, c.entries);
}

// Runs each check over intact cells. A check seats in place, so the bound pairs themselves are
// read back afterwards.
TEST(CourseUnitCells, AGoodRunGivesEveryPairItsOwnHostEntry) {
    for (const Check& c : kChecks) {
        SCOPED_TRACE(c.name);
        Bound b(c);
        // A failed assertion leaves the whole test, so the pairs of a refused check are not
        // compared and the units after it are not run.
        ASSERT_TRUE(unit_cell_check(*c.check, c.entries));
        std::set<u32> seen;
        for (u32 i = 0; i < c.check->count; ++i) {
            EXPECT_EQ(b.cells.pairs[i].function, entry_word(c.entries[i])) << "pair " << i;
            EXPECT_EQ(b.cells.pairs[i].adjustment, 0);
            seen.insert(b.cells.pairs[i].function);
        }
        // The set drops duplicates, so its size falls short of the count as soon as two pairs were
        // given the same entry.
        EXPECT_EQ(seen.size(), c.check->count) << "one entry per pair";
    }
}

TEST(CourseUnitCells, TablesWithoutTheCellsAreToldInOneLineAndSeatNothing) {
    for (const Check& c : kChecks) {
        SCOPED_TRACE(c.name);
        Cells cells(c.first_word, c.check->count);
        TestGameData data;
        // Only the cells are bound; the key of the words stays unbound, and that is what makes the
        // check answer false.
        data.bind(c.cells, cells.pairs.data(), cells.pairs.size() * sizeof(StateMemberFn));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(unit_cell_check(*c.check, c.entries));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string unit = c.check->unit;
        // The whole of standard error is compared, so a second line or any extra text fails as
        // well.
        EXPECT_EQ(err, "[" + unit + "] this build's tables give no " + unit +
                           " state cells: the module's state seat checked none, and seated none\n");
        // The pair still holds the word the test gave it, where a seated one would hold a host
        // entry.
        EXPECT_EQ(cells.pairs[0].function, c.first_word) << "nothing seated";
    }
}

TEST(CourseUnitCellsDeathTest, AWrongWordOrADeltaAbortsWithTheChecksOwnLine) {
    // In this style the child starts the test program afresh and runs this test up to the death
    // statement, so it does not inherit what earlier tests did to the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* check;
        u32 pair;
        u32 word;
        s32 delta;
        const char* line;
    };
    // The lines follow from the numbers. Palmaro pair 7 is the second half of cell 7 / 2 = 3,
    // whose words should be base + 0x180 and base + 0x1C0; the case puts 0x1C4 there. Each unit
    // has a case with a wrong word and one with the right word and a delta other than 0. The ov092
    // and ov096 lines name the record by its label and print the delta in hexadecimal, so -1 reads
    // 0xffffffff, while the Oculon line prints -4 as it is.
    const Case cases[] = {
        {"Palmaro", 7, 0x021201C4, 0,
         "FATAL: Palmaro state cell 3: the sinit left 02120180/0 021201c4/0, the ROM's own records say 02120180/0 "
         "021201c0/0 -- WRONG BYTES\n"},
        {"Palmaro", 0, 0x02120000, 2,
         "FATAL: Palmaro state cell 0: the sinit left 02120000/2 02120040/0, the ROM's own records say 02120000/0 "
         "02120040/0 -- WRONG BYTES\n"},
        {"ov092", 5, 0x02131144, 0,
         "FATAL: ov092 state seat zorbox/02132268 state0: mounted fn word reads 0x02131144, the ROM says 0x02131140\n"},
        {"ov092", 8, 0x02131200, 4,
         "FATAL: ov092 state seat zorbox/02132280 state1: delta word is 0x00000004, every ov092 PMF record's delta is 0 "
         "in the ROM\n"},
        {"ov096", 11, 0x02136000, 0,
         "FATAL: ov096 state seat prickton/02137978 state3 enter: mounted fn word reads 0x02136000, the ROM says "
         "0x021362c0\n"},
        {"ov096", 0, 0x02136000, -1,
         "FATAL: ov096 state seat prickton/02137920 state2 tick: delta word is 0xffffffff, every ov096 PMF record's "
         "delta is 0 in the ROM\n"},
        {"TuwitTheOwl", 9, 0, 0,
         "FATAL: TuwitTheOwl state cell 4: the sinit left 02133200/0 00000000/0, the ROM's own records say 02133200/0 "
         "02133240/0 -- WRONG BYTES\n"},
        {"TuwitTheOwl", 2, 0x02133080, 1,
         "FATAL: TuwitTheOwl state cell 1: the sinit left 02133080/1 021330c0/0, the ROM's own records say 02133080/0 "
         "021330c0/0 -- WRONG BYTES\n"},
        {"BULLET", 1, 0x020F0044, 0,
         "FATAL: BULLET state 1: the sinit left 020f0044/0, the ROM's own table says 020f0040/0 -- WRONG BYTES\n"},
        {"BULLET", 0, 0x020F0000, 3,
         "FATAL: BULLET state 0: the sinit left 020f0000/3, the ROM's own table says 020f0000/0 -- WRONG BYTES\n"},
        {"Crawlix", 17, 0x02121000, 0,
         "FATAL: Crawlix source 17: the mount holds 02121000/0, the ROM's own table says 02121c40/0 -- WRONG BYTES\n"},
        {"Crawlix", 4, 0x02121900, 8,
         "FATAL: Crawlix source 4: the mount holds 02121900/8, the ROM's own table says 02121900/0 -- WRONG BYTES\n"},
        {"Oculon", 5, 0x02121100, 0,
         "FATAL: Oculon source 5: the mount holds 02121100/0, the ROM's own table says 02121140/0 -- WRONG BYTES\n"},
        {"Oculon", 2, 0x02121080, -4,
         "FATAL: Oculon source 2: the mount holds 02121080/-4, the ROM's own table says 02121080/0 -- WRONG BYTES\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The broken run happens in a child process, so no binding or changed pair of one case
        // reaches the next. The line is matched as a regular expression.
        EXPECT_DEATH(run_broken(c.check, c.pair, c.word, c.delta), c.line);
    }
}

// ---- The rolling cube's tail ----

TEST(CourseUnitCellsDeathTest, ACubeTailCellHoldingAWordAbortsAndAnEmptyOneGetsItsTrap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Cells 0 to 8 are the ones the module fills; the guard looks at the tail from 9 on. This
    // table has a word in the last tail cell.
    StateMemberFn table[kZorboxStateCells] = {};
    table[10] = {0x02132000, 0};
    EXPECT_DEATH(ov092_tail_guard(table),
                 "FATAL: ov092 tail cell \\[10\\] reads 02132000/00000000 and the ROM never writes it -- the table is "
                 "longer than ov092's .bss extent says\n");
    StateMemberFn held[kZorboxStateCells] = {};
    // A delta alone, with a word of 0, is enough for the guard to count the cell as written.
    held[9] = {0, 4};
    EXPECT_DEATH(ov092_tail_guard(held), "FATAL: ov092 tail cell \\[9\\] reads 00000000/00000004 ");

    StateMemberFn empty[kZorboxStateCells] = {};
    // With both tail cells at zero the guard returns, after putting a trap in each.
    ov092_tail_guard(empty);
    for (u32 i = 9; i < kZorboxStateCells; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(empty[i].function, 0u);
        EXPECT_EQ(empty[i].adjustment, 0);
        // The cell keeps its entry as a 32-bit word, so it is widened to a pointer before the
        // call.
        auto* trap = reinterpret_cast<StateEntry*>(static_cast<std::uintptr_t>(empty[i].function));
        const std::string line = "UNHOSTED: data_ov092_02132568\\[" + std::to_string(i) +
                                 "\\] is past the nine cells __sinit_ov092_021320cc fills. ov092's .bss allows eleven, "
                                 "so this cell exists and the ROM never writes it -- see "
                                 "port/unmatched/Zorbox_HostSites\n";
        // The trap is called with no object: the line it prints comes from the cell's index alone.
        // The index is baked into each trap, which is why cells 9 and 10 need one each.
        EXPECT_DEATH(trap(nullptr), line);
    }
    EXPECT_NE(empty[9].function, empty[10].function) << "each trap names its cell";
}

// ---- Registry rows and seats ----

TEST(DesertOwlBulletSpiderUnits, TheRegistryHoldsEachRowsProfilesWithTheirNames) {
    struct Case {
        u16 id;
        const char* name;
        u16 seated_by;  // the row whose factory and builder it shares
        // Whether the row carries a seat builder of its own. BIG_OCULON carries none and relies on
        // the one in OCULON's row, while PRICKTON_SEGMENT shares PRICKTON's factory but still has
        // a builder.
        bool builds;
    };
    const Case cases[] = {
        {kProfilePalmaro, "PALMARO", kProfilePalmaro, true},
        {kProfileJetStream, "JET_STREAM", kProfileJetStream, true},
        {kProfileZorbox, "ZOR_BOX", kProfileZorbox, true},
        {kProfilePrickton, "PRICKTON", kProfilePrickton, true},
        {kProfilePricktonSegment, "PRICKTON_SEGMENT", kProfilePrickton, true},
        {kProfileTornado, "TORNADO", kProfileTornado, true},
        {kProfileTuwitTheOwl, "TUWIT_THE_OWL", kProfileTuwitTheOwl, true},
        {kProfileBullet, "BULLET", kProfileBullet, true},
        {kProfileOculon, "OCULON", kProfileOculon, true},
        {kProfileBigOculon, "BIG_OCULON", kProfileOculon, false},
        {kProfileOculonProjectile, "OCULON_PROJECTILE", kProfileOculonProjectile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActorClassRow* row = registered_row(c.id);
        const ActorClassRow* owner = registered_row(c.seated_by);
        // Both rows are dereferenced below, so a missing one ends the test here.
        ASSERT_TRUE(row && owner);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_STREQ(actor_class_name(c.id), c.name);
        EXPECT_NE(row->factory, nullptr);
        // For a row that is its own owner this holds by itself; it says something for the two that
        // share, PRICKTON_SEGMENT and BIG_OCULON.
        EXPECT_EQ(row->factory, owner->factory);
        EXPECT_EQ(row->setup != nullptr, c.builds);
    }
}

// The pointer also serves as the identity of a table: the slot 12 branch below compares it to
// recognise the jet stream.
template <class Row> const u32* words_of() { return unit_table<Row>().word; }

TEST(DesertOwlBulletSpiderUnits, EachSeatIsTheBaseBodiesWithTheUnitsTrapsAndTheClassesOwnSlots) {
    for (u16 id : {kProfilePalmaro, kProfileJetStream, kProfileZorbox, kProfilePrickton, kProfileTornado,
                   kProfileTuwitTheOwl, kProfileBullet, kProfileOculon, kProfileOculonProjectile})
        seat_registered(id);
    // The spider has no id in the loop above. Its table is filled by its module's init, which
    // therefore has to run before its slots are read.
    ov071_unit_init();
    ActorSeat filler{};
    // A seat holding only the base bodies, the yardstick for each slot that a class leaves alone.
    default_base_template(filler);
    struct Case {
        const char* name;
        const u32* table;
        u32 trap13, trap14;
        std::set<int> own;  // written over the base bodies, each a body of its own (an unbuilt row's idle ones too)
    };
    // The traps differ by unit. Some units have traps made for their own row or module, while
    // others share the generic unhosted_slot_trap, so the expected words are written out for each
    // class.
    const Case cases[] = {
        {"PALMARO", words_of<Palmaro_row>(), entry_word(ov066_trap<Virtual34>), entry_word(ov066_trap<Virtual38>),
         {0, 3, 6, 9, 16, 17, 29}},
        {"JET_STREAM", words_of<JetStream_row>(), entry_word(unhosted_slot_trap<Virtual34>),
         entry_word(unhosted_slot_trap<Virtual38>), {0, 3, 6, 9, 16, 17}},
        {"ZOR_BOX", words_of<Zorbox_row>(), entry_word(unit_detail::trap_entry<Zorbox_row, Virtual34>()),
         entry_word(unit_detail::trap_entry<Zorbox_row, Virtual38>()), {0, 3, 6, 9, 16, 17}},
        {"PRICKTON", words_of<daKakut_c_row>(), entry_word(unit_detail::trap_entry<daKakut_c_row, Virtual34>()),
         entry_word(unit_detail::trap_entry<daKakut_c_row, Virtual38>()), {0, 3, 6, 9, 12, 16, 17, 19}},
        {"TORNADO", words_of<Tornado_row>(), entry_word(unit_detail::trap_entry<Tornado_row, Virtual34>()),
         entry_word(unit_detail::trap_entry<Tornado_row, Virtual38>()), {0, 3, 6, 9, 16, 17}},
        {"TUWIT_THE_OWL", words_of<TuwitTheOwl_row>(),
         entry_word(unit_detail::trap_entry<TuwitTheOwl_row, Virtual34>()),
         entry_word(unit_detail::trap_entry<TuwitTheOwl_row, Virtual38>()), {0, 3, 6, 9, 16, 17}},
        {"BULLET", words_of<Bullet_row>(), entry_word(unhosted_slot_trap<Virtual34>),
         entry_word(unhosted_slot_trap<Virtual38>), {0, 3, 6, 9, 16, 17}},
        {"CRAWLIX", words_of<Crawlix_row>(), entry_word(unhosted_slot_trap<Virtual34>),
         entry_word(unhosted_slot_trap<Virtual38>), {0, 3, 6, 9, 16, 17, 18, 19, 29}},
        {"OCULON", words_of<Oculon_row>(), entry_word(unhosted_slot_trap<Virtual34>),
         entry_word(unhosted_slot_trap<Virtual38>), {0, 3, 6, 9, 16, 17}},
        {"OCULON_PROJECTILE", words_of<daEyBm_c_row>(), entry_word(unhosted_slot_trap<Virtual34>),
         entry_word(unhosted_slot_trap<Virtual38>), {0, 3, 6, 9, 16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<u32> own_words;
        // The order of the branches is the rule. The trap slots 13 and 14 come first, then the
        // class's own slots, then the slots with a fixed answer, and whatever is left must equal
        // the base body. A slot named in a class's own set is thus never held to a fixed answer.
        for (int k = 0; k < 31; ++k) {
            if (k == 13) {
                EXPECT_EQ(c.table[k], c.trap13);
            } else if (k == 14) {
                EXPECT_EQ(c.table[k], c.trap14);
            } else if (c.own.count(k)) {
                EXPECT_NE(c.table[k], 0u) << "slot " << k;
                EXPECT_NE(c.table[k], filler.word[k]) << "slot " << k << " is the class's own";
                // The set is new for each class, so a repeated body fails only within one table;
                // two classes may share one.
                EXPECT_TRUE(own_words.insert(c.table[k]).second) << "slot " << k << " shares a body";
            } else if (k == 3) {
                EXPECT_EQ(c.table[k], entry_word(returns<CleanupResources, 1>)) << "slot 3 answers 1";
            } else if (k == 9) {
                EXPECT_EQ(c.table[k], entry_word(returns<Render, 1>)) << "slot 9 answers 1";
            } else if (k == 12 && c.table == words_of<JetStream_row>()) {
                // Slot 12 of the jet stream is neither a base body nor a body of its own but the
                // shared one that returns false.
                EXPECT_EQ(c.table[k], entry_word(returns<OnPendingDestroy, false>)) << "the jet stream refuses";
            } else {
                EXPECT_EQ(c.table[k], filler.word[k]) << "slot " << k << " is the base body";
            }
        }
    }
    // Lengths have 12 fraction bits: 0x28000 / 0x1000 = 0x28 = 40, and for the spider 0x32000 /
    // 0x1000 = 0x32 = 50.
    EXPECT_EQ(slot_call<OnAimedAtWithEgg>(object_on(kProfilePalmaro, unit_table<Palmaro_row>())), 0x28000)
        << "an egg aims 40.0 above the boss";
    // This reuses the block of the boss, whose answer has been taken by now. The spider goes in
    // under id 0.
    dActor_c* spider = object_on(0, unit_table<Crawlix_row>());
    EXPECT_EQ(slot_call<OnAimedAtWithEgg>(spider), 0x32000) << "50.0 above the spider";
    // The player is null, so the answer of 6 may not depend on reading one.
    EXPECT_EQ(slot_call<OnDinnetTryEat>(spider, static_cast<Player*>(nullptr)), 6);
}

// ---- Traps ----

TEST(DesertOwlBulletSpiderUnitsDeathTest, EachUnitsTrapsPrintItsOwnLineAndQuarantineTheActor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (u16 id : {kProfilePalmaro, kProfileJetStream, kProfileZorbox, kProfilePrickton, kProfileTornado,
                   kProfileTuwitTheOwl, kProfileBullet, kProfileOculon, kProfileOculonProjectile})
        seat_registered(id);
    struct Case {
        const char* what;
        // A function and not an object, because the cases share one block. It is called inside the
        // death statement, so the child builds the object it is about to use.
        dActor_c* (*object)();
        const char* line13;
        const char* reason14;
    };
    // The lines are regular expressions, hence the escaped brackets; phase and spawn step may be
    // any number. The printed id and name come from the object and not from its table:
    // PRICKTON_SEGMENT and BIG_OCULON run on PRICKTON's and OCULON's tables and still report
    // themselves.
    const Case cases[] = {
        {"PALMARO", [] { return object_on(kProfilePalmaro, unit_table<Palmaro_row>()); },
         "UNHOSTED: vtable slot 13 fBase_c::Virtual34\\(u32,u32\\) is not hosted \\(actor id 176 PALMARO, phase "
         "[0-9]+, spawn step [0-9]+\\)\n",
         "\\(quarantining actor: unhosted vtable slot 14 fBase_c::Virtual38\\(u32,u32\\) on id 176 PALMARO\\)"},
        {"ZOR_BOX", [] { return object_on(kProfileZorbox, unit_table<Zorbox_row>()); },
         "UNHOSTED: ov092 vtable slot 13 is not hosted \\(actor id 309 ZOR_BOX\\)\n",
         "\\(quarantining actor: unhosted ov092 vtable slot 14 on id 309 ZOR_BOX\\)"},
        {"PRICKTON_SEGMENT", [] { return object_on(kProfilePricktonSegment, unit_table<daKakut_c_row>()); },
         "UNHOSTED: ov096 vtable slot 13 is not hosted \\(actor id 241 PRICKTON_SEGMENT\\)\n",
         "\\(quarantining actor: unhosted ov096 vtable slot 14 on id 241 PRICKTON_SEGMENT\\)"},
        {"TORNADO", [] { return object_on(kProfileTornado, unit_table<Tornado_row>()); },
         "UNHOSTED: ov096 vtable slot 13 is not hosted \\(actor id 308 TORNADO\\)\n",
         "\\(quarantining actor: unhosted ov096 vtable slot 14 on id 308 TORNADO\\)"},
        {"TUWIT_THE_OWL", [] { return object_on(kProfileTuwitTheOwl, unit_table<TuwitTheOwl_row>()); },
         "UNHOSTED: ov094 vtable slot 13 is not hosted \\(actor id 234 TUWIT_THE_OWL\\)\n",
         "\\(quarantining actor: unhosted ov094 vtable slot 14 on id 234 TUWIT_THE_OWL\\)"},
        {"BULLET", [] { return object_on(kProfileBullet, unit_table<Bullet_row>()); },
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 233 BULLET, phase [0-9]+, spawn step [0-9]+\\)\n",
         "\\(quarantining actor: unhosted vtable slot 14 on id 233 BULLET\\)"},
        {"BIG_OCULON", [] { return object_on(kProfileBigOculon, unit_table<Oculon_row>()); },
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 263 BIG_OCULON, phase [0-9]+, spawn step [0-9]+\\)\n",
         "\\(quarantining actor: unhosted vtable slot 14 on id 263 BIG_OCULON\\)"},
        {"OCULON_PROJECTILE", [] { return object_on(kProfileOculonProjectile, unit_table<daEyBm_c_row>()); },
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 264 OCULON_PROJECTILE, phase [0-9]+, spawn step "
         "[0-9]+\\)\n",
         "\\(quarantining actor: unhosted vtable slot 14 on id 264 OCULON_PROJECTILE\\)"},
        {"JET_STREAM", [] { return object_on(kProfileJetStream, unit_table<JetStream_row>()); },
         "UNHOSTED: vtable slot 13 is not hosted \\(actor id 245 JET_STREAM, phase [0-9]+, spawn step [0-9]+\\)\n",
         "\\(quarantining actor: unhosted vtable slot 14 on id 245 JET_STREAM\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slots 13 and 14 each get a child of their own, since the first trap already ends the
        // process. For 13 the line of the trap is matched, for 14 the reason given for the
        // quarantine.
        EXPECT_DEATH(slot_call<Virtual34>(c.object(), 0u, static_cast<Heap*>(nullptr)), c.line13);
        EXPECT_DEATH(slot_call<Virtual38>(c.object(), 0u, static_cast<Heap*>(nullptr)), c.reason14);
    }
    // The spider's table is the module's: its traps are the generic ones.
    ov071_unit_init();
    dActor_c* spider = object_on(0, unit_table<Crawlix_row>());
    // No profile is claimed for id 0, so the pattern accepts whatever name is printed up to the
    // comma.
    EXPECT_DEATH(slot_call<Virtual34>(spider, 0u, static_cast<Heap*>(nullptr)),
                 "UNHOSTED: vtable slot 13 is not hosted \\(actor id 0 [^,]*, phase [0-9]+, spawn step [0-9]+\\)\n");
}

// ---- Probes ----

// Under VORNAX_ACTOR_PROBE, each class's drawing through its seat: what the
// probe printed, sent on to standard error.
int probe_run() {
    // Set before any seat is built or drawing runs. The function is called only in the child of a
    // death test, so the variable does not leak into other tests.
    setenv("VORNAX_ACTOR_PROBE", "1", 1);
    for (u16 id : {kProfilePalmaro, kProfileZorbox, kProfilePrickton, kProfileTornado, kProfileTuwitTheOwl,
                   kProfileBullet, kProfileOculon, kProfileOculonProjectile})
        seat_registered(id);
    ov071_unit_init();
    // Capturing starts after the seating, which keeps anything the builders print out of the
    // result.
    testing::internal::CaptureStdout();
    slot_call<Render>(object_on(kProfilePalmaro, unit_table<Palmaro_row>()));
    slot_call<Render>(object_on(kProfileZorbox, unit_table<Zorbox_row>()));
    dActor_c* cactus = object_on(kProfilePricktonSegment, unit_table<daKakut_c_row>());
    // If this drawing did report, its line would stand between those of ZOR_BOX and PRICKTON and
    // break the match. The next object_on zeroes the block and with it the flag.
    cactus->actorFlags = 0x40000;
    slot_call<Render>(cactus);  // hidden: no probe
    slot_call<Render>(object_on(kProfilePrickton, unit_table<daKakut_c_row>()));
    slot_call<Render>(object_on(kProfileTornado, unit_table<Tornado_row>()));
    slot_call<Render>(object_on(kProfileTuwitTheOwl, unit_table<TuwitTheOwl_row>()));
    slot_call<Render>(object_on(kProfileBullet, unit_table<Bullet_row>()));
    slot_call<Render>(object_on(0, unit_table<Crawlix_row>()));
    slot_call<Render>(object_on(kProfileBigOculon, unit_table<Oculon_row>()));
    slot_call<Render>(object_on(kProfileOculonProjectile, unit_table<daEyBm_c_row>()));  // no probe
    const std::string out = testing::internal::GetCapturedStdout();
    // An exit test matches standard error only, so the captured output has to be moved there.
    std::fputs(out.c_str(), stderr);
    // The end mark directly follows the OCULON line in the pattern, so a report from the
    // projectile, drawn last, would be noticed.
    std::fputs("[end]\n", stderr);
    return 0;
}

TEST(DesertOwlBulletSpiderUnitsDeathTest, EachProbedDrawingReportsItsProbeName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string names;
    // The names stand in drawing order, one line each with nothing between. They belong to the
    // class and not to the id: the eye is drawn as BIG_OCULON and the spider under id 0, yet
    // OCULON and CRAWLIX are expected.
    for (const char* n : {"PALMARO", "ZOR_BOX", "PRICKTON", "TORNADO", "TUWIT_THE_OWL", "BULLET", "CRAWLIX", "OCULON"})
        names += std::string("\\[actor\\] ") + n + " +model 0x[0-9a-f]+[^\n]*\n";
    EXPECT_EXIT(std::exit(probe_run()), ::testing::ExitedWithCode(0), names + "\\[end\\]");
}

// ---- Once blocks ----

// The links of the destructor chain, and whether it holds a release of `ref`.
bool on_chain(const void* ref) {
    u32 n = 0;
    // The chain links its nodes by 32-bit addresses and ends at 0. The limit of 10000 steps makes
    // the walk end even if the links ran in a circle.
    for (u32 at = game_dtor_chain_head(); at != 0 && n < 10000; ++n) {
        const auto* node = reinterpret_cast<const GlobalDestructorNode*>(static_cast<std::uintptr_t>(at));
        // The node holds its object as a 32-bit word, so the reference is narrowed the same way
        // before the two are compared.
        if (node->object == p32_narrow(ref)) return true;
        at = node->next;
    }
    return false;
}
// Used for differences only: the chain may already hold links when a test starts, so its length
// means nothing by itself.
u32 chain_length() {
    u32 n = 0;
    for (u32 at = game_dtor_chain_head(); at != 0 && n < 10000; ++n)
        at = reinterpret_cast<const GlobalDestructorNode*>(static_cast<std::uintptr_t>(at))->next;
    return n;
}

// The record of a labelled check whose label ends with `tail` (" state3",
// " state0 enter"), or -1 when none or more than one does.
int record_named(const UnitCellCheck& check, const std::string& tail) {
    int found = -1;
    for (u32 i = 0; i < check.count; ++i) {
        const std::string label = check.labels[i];
        // The length is tested first because the subtraction is unsigned and would wrap for a
        // label shorter than the tail. The match is at the end of the label, so " state3" does not
        // find a label that ends in " state3 enter".
        if (label.size() < tail.size() || label.compare(label.size() - tail.size(), tail.size(), tail) != 0) continue;
        // A second match makes the answer useless, so it counts as a failure and not as a choice
        // of the first.
        if (found >= 0) return -1;
        found = int(i);
    }
    return found;
}

// The spider's and the eye's rows as the modules assemble them: each state's
// enter and tick source cell, in check order.
struct SourceRow {
    // Indices of pairs in the unit's check, and so also of its entries.
    u32 enter, tick;
};
// Each pair from 0 to 17 appears once, in an order that cannot be computed from the row: row 3
// enters through pair 17 and ticks through 16, while row 6 uses 11 and 6. The eye's three rows use
// pairs 0 to 5 in the same manner.
constexpr SourceRow kSpiderRows[kCrawlixStateRows] = {
    {5, 4},    // hidden
    {1, 2},    // leaping out
    {3, 0},    // wander
    {17, 16},  // charge
    {15, 14},  // hop back
    {13, 12},  // return
    {11, 6},   // held
    {10, 9},   // thrown
    {8, 7},    // knocked away
};
constexpr SourceRow kEyeRows[kOculonStateRows] = {{2, 3}, {0, 5}, {1, 4}};  // idle, stare, die

// Two registration passes over every row of the units, with the modules'
// tables bound: 0 when every check seated its cells on the first pass, the
// modules' copies and assemblies put the seated records in place (state s of
// a labelled module from the record its label names), the file references
// were made once from each module's own numbers, each on the chain, and the
// second pass (after a cell was broken) looked at nothing again.
int two_passes_run() {
    // Held by pointer, so that a growing list does not move cells whose addresses are bound. They
    // stay bound until the process exits.
    std::vector<Bound*> bound;
    for (const Check& c : kChecks) bound.push_back(new Bound(c));
    // The tables the modules assemble into, all zero at first. For the cube this is needed: its
    // tail guard aborts on a tail cell that already holds something.
    StateMemberFn cube_table[kZorboxStateCells] = {};
    ActorState cactus_rows[kPricktonStateRows] = {};
    ActorState spider_rows[kCrawlixStateRows] = {};
    ActorState eye_rows[kOculonStateRows] = {};
    TestGameData more;
    more.bind("zorbox.states", cube_table)
        .bind("prickton.states", cactus_rows)
        .bind("crawlix.states", spider_rows)
        .bind("oculon.states", eye_rows);
    const u32 chain_before = chain_length();
    auto pass = [] {
        // The two module setups run before the rows' builders. Module 71 has to be named here
        // because the spider has no row in the list below.
        actor_overlay_setup(66);
        actor_overlay_setup(71);
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
            for (u16 id : {kProfilePalmaro, kProfileJetStream, kProfileZorbox, kProfilePrickton, kProfilePricktonSegment,
                           kProfileTornado, kProfileTuwitTheOwl, kProfileBullet, kProfileOculon, kProfileBigOculon,
                           kProfileOculonProjectile})
                if (r->id == id && r->setup) r->setup();
    };
    pass();
    // All the cells are compared before any assembled table, since the tables are filled from the
    // seated records.
    for (std::size_t k = 0; k < std::size(kChecks); ++k)
        for (u32 i = 0; i < kChecks[k].check->count; ++i)
            if (bound[k]->cells.pairs[i].function != entry_word(kChecks[k].entries[i])) return 10 + int(k);
    for (u32 s = 0; s < kZorboxStateRecords; ++s) {
        // Record order is not state order. Record 5 is labelled state0 and record 8 state1, so
        // slot 0 of the cube's table must hold entry 5 and slot 1 entry 8.
        const int r = record_named(kZorboxRecords, " state" + std::to_string(s));
        if (r < 0 || cube_table[s].function != entry_word(kCubeEntries[u32(r)])) return 20;
    }
    // These two have no record. Any word other than 0 shows that the guard put its traps in.
    if (cube_table[9].function == 0 || cube_table[10].function == 0) return 21;
    for (u32 s = 0; s < kPricktonStateRows; ++s) {
        // An enter record goes to init and a tick record to main. Record 11 is labelled state3
        // enter, so it belongs in the init of row 3; record 0, state2 tick, belongs in the main of
        // row 2.
        const int enter = record_named(kPricktonRecords, " state" + std::to_string(s) + " enter");
        const int tick = record_named(kPricktonRecords, " state" + std::to_string(s) + " tick");
        if (enter < 0 || tick < 0 || cactus_rows[s].init.function != entry_word(kCactusEntries[u32(enter)]) ||
            cactus_rows[s].main.function != entry_word(kCactusEntries[u32(tick)]))
            return 22;
    }
    // The spider's and the eye's records are matched through the index tables above: row 3 of the
    // spider must have entry 17 as init and entry 16 as main.
    for (u32 s = 0; s < kCrawlixStateRows; ++s)
        if (spider_rows[s].init.function != entry_word(kSpiderEntries[kSpiderRows[s].enter]) ||
            spider_rows[s].main.function != entry_word(kSpiderEntries[kSpiderRows[s].tick]))
            return 23;
    for (u32 s = 0; s < kOculonStateRows; ++s)
        if (eye_rows[s].init.function != entry_word(kEyeEntries[kEyeRows[s].enter]) ||
            eye_rows[s].main.function != entry_word(kEyeEntries[kEyeRows[s].tick]))
            return 24;
    struct Files {
        SharedFilePtr* (*ref)(u16);
        std::vector<u16> files;
        std::vector<u16> others;  // numbers next to the module's, none of them its own
    };
    std::vector<u16> boss_files;
    // Both ends are included, which makes 22 files.
    for (u16 f = 818; f <= 839; ++f) boss_files.push_back(f);
    // The cube's and the owl's numbers meet at 970 and 971. Each is listed as foreign to the other
    // module, so a module that answered for its neighbour's file is caught.
    const Files modules[] = {
        {&UnitModule<Ov066_module>::file_of, boss_files, {817, 840}},
        {&UnitModule<Zorbox_row>::file_of, {969, 970}, {968, 971}},
        {&UnitModule<Tornado_row>::file_of, {1050, 1051, 1052, 1053}, {1049, 1054}},
        {&UnitModule<TuwitTheOwl_row>::file_of, {971, 972, 973, 974}, {970, 975}},
    };
    u32 made = 0;
    std::set<const SharedFilePtr*> refs;
    for (const Files& m : modules) {
        for (u16 f : m.files) {
            SharedFilePtr* ref = m.ref(f);
            // The null test comes first. The insertion fails when two numbers, even of different
            // modules, answer with the same reference.
            if (!ref || !on_chain(ref) || !refs.insert(ref).second) {
                std::fprintf(stderr, "file %u: %s\n", f, ref ? "not on the chain, or shared" : "no reference");
                return 30;
            }
            ++made;
        }
        for (u16 f : m.others)
            if (m.ref(f)) return 31;
    }
    // Exactly one new link for each reference, 22 + 2 + 4 + 4 = 32, so a file registered twice or
    // a link from elsewhere in the pass shows up here.
    if (chain_length() != chain_before + made) return 40;

    // The spoiled pair is the probe for the second pass. A check that ran again would either abort
    // on the word or seat its entry over it; only a skipped check leaves 0xDEADBEEF in place.
    for (Bound* b : bound) b->cells.pairs[0] = {0xDEADBEEF, 7};
    pass();
    for (Bound* b : bound)
        if (b->cells.pairs[0].function != 0xDEADBEEF) return 50;
    // A second making of the references would have lengthened the chain by now.
    if (chain_length() != chain_before + made) return 51;
    return 0;
}

TEST(DesertOwlBulletSpiderUnitsDeathTest, EachOnceBlockRunsOnceAcrossTwoRegistrationPassesWithItsFilesOnTheChain) {
    // The fresh process of this style matters here: the once blocks run once in a process, and
    // other tests that seat these classes would have used them up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any output, so the exit code alone decides.
    EXPECT_EXIT(std::exit(two_passes_run()), ::testing::ExitedWithCode(0), "");
}

}  // namespace desert_owl_bullet_spider_units_test
