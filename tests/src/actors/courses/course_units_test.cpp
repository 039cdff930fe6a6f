// The object module's unit (Heftrog, Pilfro, Tarrak) and the course-1 object
// set's second unit (the fang blooms, the looping and sliding platforms,
// Crunda) through the program's own registry rows: every seat slot by slot,
// the generic traps, the shared destructor census, the four state checks,
// VORNAX_SKIP_CLASS, the factories and the heap, the probes and the object
// module's arena stub.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/traps.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/states/state_services.h"
#include "platform/env.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/actors/courses/object_module_unit.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/registered_class.h"

namespace course_units_test {

using namespace slot;

// ---- The seats ----

struct SeatCase {
    const char* name;
    u16 id;
    // A getter instead of a pointer, so the test can seat the class first and read its table
    // afterwards.
    const u32* (*table)();
    // How many slots the seat test compares, from 0 up; a 31-word table has no slot 31 to look at.
    int words;
    std::set<int> own;  // written over the filler, each a body of its own
    std::map<int, u32> word;  // slots whose word is a known entry
    std::map<int, fx32> aim;  // slot 29's answer
};

// Gives every row type the same plain function signature, so one SeatCase field can hold the
// getter of any class.
template <class Row> const u32* table_of() { return unit_table<Row>().word; }
// The slot-16 word is the shared census wrapper instantiated on the class's own destruct, so each
// class gets a distinct word although the wrapper's source is shared.
template <class Row> u32 census_of() { return entry_word(census_wrapper<&HostingUnit<Row>::destruct>); }
template <class Row> u32 deleting_of() { return entry_word(deleting_destructor<&HostingUnit<Row>::destruct>); }

// Slots 16 and 17 must appear in the word map of every case, because the seat test reports a
// failure for a case that leaves them out. The order of the cases also matters: the drawing probe
// test expects its lines in this order.
std::vector<SeatCase> seat_cases() {
    const u32 solid31 = entry_word(&dbgactor_slot31_entry);
    return {
        {"HEFTROG", kProfileHeftrog, &table_of<Heftrog_row>, 31, {0, 3, 6, 9, 29},
         {{16, census_of<Heftrog_row>()}, {17, deleting_of<Heftrog_row>()}}, {{29, 827392}}},
        {"PILFRO", kProfilePilfro, &table_of<Pilfro_row>, 31, {0, 3, 6, 9, 29},
         {{6, entry_word(&ov062_behavior_Pilfro)}, {16, census_of<Pilfro_row>()}, {17, deleting_of<Pilfro_row>()}},
         {{29, 458752}}},
        {"TARRAK", kProfileTarrak, &table_of<Tarrak_row>, 31, {0, 3, 6, 9, 18, 19, 29},
         {{16, census_of<Tarrak_row>()}, {17, deleting_of<Tarrak_row>()}}, {}},
        {"FIRE_FANG_BLOOM", kProfileFireFangBloom, &table_of<FireFangbloomBig_row>, 32, {0, 3, 6, 9, 18, 19, 29},
         {{16, census_of<FireFangbloomBig_row>()}, {17, deleting_of<FireFangbloomBig_row>()}, {31, 0}}, {}},
        {"FANG_BLOOM", kProfileFangBloom, &table_of<daHjx_c_row>, 32, {0, 3, 6, 9, 29},
         {{16, census_of<daHjx_c_row>()}, {17, deleting_of<daHjx_c_row>()}, {31, 0}}, {{29, 286720}}},
        {"ROTATING_UP_DOWN_PLATFORM", kProfileRotatingUpDownPlatform, &table_of<RotatingUpDownPlatformUtm_row>, 32,
         {0, 3, 6, 9, 27, 31},
         {{9, entry_word(&ov015b_render_RotatingUpDownPlatformUtm)},
          {16, census_of<RotatingUpDownPlatformUtm_row>()},
          {17, deleting_of<RotatingUpDownPlatformUtm_row>()}},
         {}},
        {"SLIDING_PLATFORM_FRT", kProfileSlidingPlatformFrt, &table_of<SlidingPlatform_row>, 32, {0, 3, 6, 9},
         {{16, entry_word(census_wrapper<&dbgactor_destroy>)},
          {17, entry_word(deleting_destructor<&dbgactor_destroy>)},
          {31, solid31}},
         {}},
        {"CRUNDA", kProfileCrunda, &table_of<daGqsBase_c_row>, 32, {0, 3, 6, 9, 27, 29},
         {{16, census_of<daGqsBase_c_row>()}, {17, deleting_of<daGqsBase_c_row>()}, {31, solid31}},
         {{29, 843776}}},
    };
}

// An object of a class in a zeroed block, its id set, on a seat.
alignas(16) unsigned char g_block[2048];
// Each call clears and reuses the one static block, so an object returned earlier is gone after
// the next call. No constructor runs: fields other than the id and the table word at offset 0 read
// as zero until a test sets them.
dActor_c* object_on(u16 id, const u32* table) {
    std::memset(g_block, 0, sizeof g_block);
    auto* a = reinterpret_cast<dActor_c*>(g_block);
    a->profileId = id;
    *reinterpret_cast<u32*>(g_block) = p32_narrow(table);
    return a;
}

TEST(CourseUnits, EachSeatIsTheFillerWithTheGenericTrapsAndTheClassesOwnSlots) {
    // The expected filler is rebuilt here as the default template plus the two generic traps, so
    // that a slot a class left alone can be compared word for word.
    BgActorSeat filler{};
    default_base_template(filler);
    filler.put<Virtual34>(unhosted_slot_trap<Virtual34>);
    filler.put<Virtual38>(unhosted_slot_trap<Virtual38>);
    for (const SeatCase& c : seat_cases()) {
        SCOPED_TRACE(c.name);
        const ActorClassRow* row = registered_row(c.id);
        ASSERT_NE(row, nullptr) << "the program's registry holds the class";
        EXPECT_STREQ(row->name, c.name);
        ASSERT_NE(row->setup, nullptr) << "the class's first profile seats its table";
        // The table has to be seated before its words are read below.
        seat_registered(c.id);
        const u32* t = c.table();
        // Collects the bodies of one class, so two own slots that hold the same word are caught by
        // the failed insert.
        std::set<u32> own_words;
        for (int k = 0; k < c.words; ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            // A known word takes precedence over the own set. Pilfro lists slot 6 in both, so that
            // slot is compared with its exact entry and never reaches the shared-body check.
            if (c.word.count(k)) {
                EXPECT_EQ(t[k], c.word.at(k));
            } else if (k == 31) {
                // Reached by the looping platform alone, the one 32-word case with no known word
                // for slot 31. The slot is handled before the own set because it is measured
                // against the solid entry, not against the filler.
                EXPECT_NE(t[k], 0u);
                EXPECT_NE(t[k], entry_word(&dbgactor_slot31_entry)) << "the class's own slot-31 body";
            } else if (k == 16 || k == 17) {
                ADD_FAILURE() << "16 and 17 are given by the case";
            } else if (c.own.count(k)) {
                EXPECT_NE(t[k], 0u);
                EXPECT_NE(t[k], filler.word[k]) << "the class's own";
                EXPECT_TRUE(own_words.insert(t[k]).second) << "shares a body";
            } else {
                EXPECT_EQ(t[k], filler.word[k]) << "the filler's word";
            }
        }
        EXPECT_EQ(t[13], entry_word(unhosted_slot_trap<Virtual34>));
        EXPECT_EQ(t[14], entry_word(unhosted_slot_trap<Virtual38>));
        // The answers are fixed point with twelve fraction bits, so 827392 is 202 * 4096, or 202
        // units. Tarrak and the fire bloom have a slot-29 body of their own but no value listed,
        // so theirs is compared as a word and not called.
        for (const auto& [k, value] : c.aim) EXPECT_EQ(slot_call<OnAimedAtWithEgg>(object_on(c.id, t)), value);
    }
    // The profiles that share a class share its factory, and only the first seats.
    for (const auto& [first, other] : std::vector<std::pair<u16, u16>>{{203, 204}, {253, 251}, {253, 252}, {29, 30},
                                                                       {55, 124}, {55, 138}, {55, 146}, {55, 147},
                                                                       {55, 154}, {55, 155}}) {
        SCOPED_TRACE(other);
        const ActorClassRow* a = registered_row(first);
        const ActorClassRow* b = registered_row(other);
        // Stops before the two rows are dereferenced if either id is not registered.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->factory, b->factory);
        EXPECT_EQ(b->setup, nullptr);
    }
}

// The unit-B family's filler as a class's builder starts from it: 16 a census
// that then traps, 17 the trap.
struct UnitBFiller_row : Ov015bRow {
    using base = EnemyRoot;
};

TEST(CourseUnits, TheUnitBFillerCountsThenTrapsInSlot16AndTrapsInSlot17) {
    // The threadsafe style starts the test binary afresh for the child and runs this test again up
    // to the death statement, so the child repeats the seating below instead of inheriting it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostingUnit<UnitBFiller_row>::seat();
    const u32* t = HostingUnit<UnitBFiller_row>::hosted_table().word;
    EXPECT_EQ(t[17], entry_word(unhosted_slot_trap<DeletingDestructor>));
    EXPECT_EQ(t[13], entry_word(unhosted_slot_trap<Virtual34>));
    EXPECT_EQ(t[14], entry_word(unhosted_slot_trap<Virtual38>));
    // The id is Crunda's although the table is the bare filler's: the expected message takes its
    // id and name from the object, not from the table.
    dActor_c* a = object_on(kProfileCrunda, t);
    const u32 before = dtor_census_dispatches();
    EXPECT_DEATH(
        {
            slot_call<CompleteDestructor>(a, 0u);
        },
        "UNHOSTED: vtable slot 16 is not hosted \\(actor id 161 CRUNDA, phase [0-9]+, spawn step [0-9]+\\)");
    EXPECT_EQ(dtor_census_dispatches(), before) << "the dispatch counted in the child only";
}

TEST(CourseUnits, TheTrapsNameTheSlotTheActorThePhaseAndTheSpawnStep) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    seat_registered(kProfileHeftrog);
    seat_registered(kProfileSlidingPlatformFrt);
    EXPECT_DEATH(slot_call<Virtual34>(object_on(kProfileHeftrog, table_of<Heftrog_row>()), 0u,
                                      static_cast<Heap*>(nullptr)),
                 "UNHOSTED: vtable slot 13 is not hosted \\(actor id 190 HEFTROG, phase [0-9]+, spawn step [0-9]+\\)");
    // Profile 146 shares the sliding platform's class and so stands on the same table, yet the
    // trap must report 146's own name and not that of the class's first profile.
    EXPECT_DEATH(slot_call<Virtual38>(object_on(146, table_of<SlidingPlatform_row>()), 0u,
                                      static_cast<Heap*>(nullptr)),
                 "unhosted vtable slot 14 on id 146 SLIDING_PLATFORM_VD2_RECTANGLE");
    const std::string nobody = std::string("actor id 0 ") + actor_class_name(0) + ", phase";
    // The trap is fetched from the table and called directly, since a dispatch through slot_call
    // needs an object and the case here is a null one, reported as actor id 0.
    auto* trap = unit_table<Heftrog_row>().get<Virtual34>();
    // The expected text is used as a regular expression, so question marks and parentheses in the
    // name of id 0 are given a backslash first; $& stands for the matched character.
    EXPECT_DEATH(trap(nullptr, 0u, nullptr), std::regex_replace(nobody, std::regex("[?()]"), "\\$&"));
}

// ---- The census ----

// Two objects, one of each unit, destroyed in turn under the census.
int census_pair_run() {
    // The result becomes the child's exit status, so each code marks the step that failed: 10 a
    // factory gave nothing, 11 the first object's line is missing, 12 the second's.
    env_set("VORNAX_DTORCALL_CENSUS", "1");
    seat_registered(kProfileTarrak);
    seat_registered(kProfileSlidingPlatformFrt);
    auto* census_a = unit_table<Tarrak_row>().get<CompleteDestructor>();
    auto* census_b = unit_table<SlidingPlatform_row>().get<CompleteDestructor>();
    testing::internal::CaptureStdout();
    // The expected numbers are relative to the count so far: with n dispatches already made, the
    // two lines must carry n + 1 and n + 2.
    const u32 n = dtor_census_dispatches();
    fBase_c* a = registered_row(kProfileTarrak)->factory();
    fBase_c* b = registered_row(kProfileSlidingPlatformFrt)->factory();
    if (!a || !b) return 10;
    // The destructors are called through the table entries, because the census sits in the slot-16
    // wrapper and a direct call to the class's destruct would bypass it.
    census_a(a, 0);
    census_b(b, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    char want[256];
    std::snprintf(want, sizeof want, "[dtorcall] slot-16 dispatch #%u  actor %p  table %p\n", n + 1,
                  static_cast<void*>(a), static_cast<const void*>(unit_table<Tarrak_row>().word));
    if (out.find(want) == std::string::npos) return 11;
    std::snprintf(want, sizeof want, "[dtorcall] slot-16 dispatch #%u  actor %p", n + 2, static_cast<void*>(b));
    if (out.find(want) == std::string::npos) return 12;
    return 0;
}
// A null value stands for the switch being unset. Code 10 means a factory gave nothing, 11 that a
// census line was printed, 12 that the count did not rise by two.
int census_quiet_run(const char* value) {
    if (value) env_set("VORNAX_DTORCALL_CENSUS", value);
    else env_unset("VORNAX_DTORCALL_CENSUS");
    seat_registered(kProfileHeftrog);
    seat_registered(kProfileCrunda);
    const u32 n = dtor_census_dispatches();
    testing::internal::CaptureStdout();
    fBase_c* a = registered_row(kProfileHeftrog)->factory();
    fBase_c* b = registered_row(kProfileCrunda)->factory();
    if (!a || !b) return 10;
    unit_table<Heftrog_row>().get<CompleteDestructor>()(a, 0);
    unit_table<daGqsBase_c_row>().get<CompleteDestructor>()(b, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    if (out.find("[dtorcall]") != std::string::npos) return 11;
    return dtor_census_dispatches() == n + 2 ? 0 : 12;
}

// The factories allocate from the game heap, so each test gets a freshly reset one of 1 MiB (1 <<
// 20 bytes) that is uninstalled afterwards.
struct Heaped : ::testing::Test {
    void SetUp() override {
        heap = actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override { game_heap::uninstall(); }
    static constexpr u32 kHeapBytes = 1 << 20;
    Heap* heap = nullptr;
};

using CourseUnitsCensus = Heaped;

TEST_F(CourseUnitsCensus, TwoUnitsDestroyedInTurnPrintConsecutiveDispatchNumbers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit carries the helper's code out as the exit status; the empty pattern accepts
    // whatever the child wrote to standard error.
    EXPECT_EXIT(std::exit(census_pair_run()), ::testing::ExitedWithCode(0), "");
}

TEST_F(CourseUnitsCensus, UnsetZeroAndZeroXOnePrintNothingYetCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 0x1 is among the quiet values, so the setting is not taken as a hexadecimal number.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "0x1"}) {
        SCOPED_TRACE(value ? value : "unset");
        EXPECT_EXIT(std::exit(census_quiet_run(value)), ::testing::ExitedWithCode(0), "");
    }
}

// ---- The state checks ----

constexpr u32 kHeftrogBase = 0x0211A040, kPilfroBase = 0x0211B800, kBloomBase = 0x02128A00, kPlankBase = 0x0212E100;
// Twenty entries fit the longest check, Heftrog's; shorter checks use the front of the same
// arrays.
StateMemberFn g_cells[20];
StateMemberFn g_table[20];
u32 g_words[20];
void fill(u32 base, u32 count) {
    // Word i is base + 0x40 * i, so no two rows match: with the bloom base 0x02128A00, row 2 is
    // 0x02128A80 and row 4 is 0x02128B00. Both mounts start equal to the words with adjustment 0,
    // the state a check accepts.
    for (u32 i = 0; i < count; ++i) {
        g_words[i] = base + 0x40 * i;
        g_cells[i] = g_table[i] = {g_words[i], 0};
    }
}

struct CheckCase {
    // Doubles as the text that follows FATAL: in the check's message, so it must match the wording
    // in the check itself.
    const char* name;
    u32 base;
    u32 count;
    // The lambdas capture nothing and so convert to plain function pointers; they work on the
    // shared arrays, which have to be filled before the call.
    void (*run)();
};
const CheckCase kChecks[] = {
    {"Heftrog state source", kHeftrogBase, 20, [] { heftrog_check_cells(g_cells, g_words); }},
    {"PILFRO state template", kPilfroBase, 10, [] { pilfro_check_cells(g_cells, g_words); }},
    {"KnockDownPlank state", kPlankBase, 14, [] { knock_down_plank_check_cells(g_cells, g_words); }},
};

TEST(CourseUnitsChecks, ACellWithTheCartridgeWordAndAdjustmentOneAbortsWithItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.name);
        fill(c.base, c.count);
        // A row near the end, so the check must get through the earlier good rows first: 17 of
        // Heftrog's 20, 7 of Pilfro's 10, 11 of the plank's 14.
        const u32 at = c.count - 3;
        // The function word still matches and the adjustment alone differs, so a check that
        // compared just the function would miss it. For Heftrog the line then reads 0211a480/1
        // against 0211a480/0.
        g_cells[at].adjustment = 1;
        char line[200];
        std::snprintf(line, sizeof line,
                      "FATAL: %s %u: the mount holds %08x/1, the ROM's own table says %08x/0 -- WRONG BYTES\n", c.name,
                      at, g_words[at], g_words[at]);
        EXPECT_DEATH(c.run(), line);
    }
    // Starts again from good rows, then spoils one mount at a time, so the message has to name the
    // right one: row 4 of the table here, row 2 of the statics below.
    fill(kBloomBase, 9);
    g_table[4].adjustment = 1;
    EXPECT_DEATH(fang_bloom_check_cells(g_cells, g_table, g_words),
                 "FATAL: Fangbloom state 4 \\(table\\): the mount holds 02128b00/1, the ROM's own table says "
                 "02128b00/0 -- WRONG BYTES\n");
    // Also clears the adjustment left in table row 4, which would otherwise still be a mismatch.
    fill(kBloomBase, 9);
    g_cells[2].function += 4;
    EXPECT_DEATH(fang_bloom_check_cells(g_cells, g_table, g_words),
                 "FATAL: Fangbloom state 2 \\(static\\): the mount holds 02128a84/0, the ROM's own table says "
                 "02128a80/0 -- WRONG BYTES\n");
}

// A plain check seats every cell with an entry of its own, and a second run
// does nothing even over a cell changed in between: 0 when so.
int plain_twice_run(const CheckCase& c) {
    fill(c.base, c.count);
    c.run();
    std::set<u32> entries;
    for (u32 i = 0; i < c.count; ++i) {
        // A seated cell no longer holds its original word, is not null, and has adjustment 0.
        if (g_cells[i].function == g_words[i] || g_cells[i].function == 0 || g_cells[i].adjustment != 0) return 1;
        entries.insert(g_cells[i].function);
    }
    // The set drops repeats, so a smaller size means two states were given the same entry.
    if (entries.size() != c.count) return 2;
    // This value matches neither the row's word nor its seated entry. A second run that looked at
    // the cell would have to abort or replace it, so finding it unchanged shows the run returned
    // early.
    g_cells[0] = {0x12345678, 3};
    c.run();
    return g_cells[0].function == 0x12345678 ? 0 : 3;
}

TEST(CourseUnitsChecks, APlainCheckSeatsEachCellOnceAndASecondRunDoesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.name);
        // The once-only state of a check lasts as long as the process, so each case runs in a
        // child of its own and starts with the check not yet done.
        EXPECT_EXIT(std::exit(plain_twice_run(c)), ::testing::ExitedWithCode(0), "");
    }
}

TEST(CourseUnitsChecks, HeftrogsCellSixteenSharesTheCommonReturnOneBody) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fill(kHeftrogBase, 20);
            heftrog_check_cells(g_cells, g_words);
            std::exit(g_cells[16].function == entry_word(state_returns_one) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CourseUnitsChecks, TheTwoMountFormAcceptsCellsItAlreadySeated) {
    // Unlike the plain checks, this form does its work on every call, so it can run several times
    // in the test's own process.
    fill(kBloomBase, 9);
    fang_bloom_check_cells(g_cells, g_table, g_words);
    for (u32 i = 0; i < 9; ++i) {
        EXPECT_NE(g_cells[i].function, g_words[i]);
        EXPECT_EQ(g_cells[i].function, g_table[i].function) << "both mounts hold row " << i << "'s entry";
    }
    // Seated static cells with unseated table cells, then all seated again.
    for (u32 i = 0; i < 9; ++i) g_table[i] = {g_words[i], 0};
    fang_bloom_check_cells(g_cells, g_table, g_words);
    // By now both mounts hold seated entries, none of which equals its original word; the check
    // must recognise them as its own instead of aborting.
    fang_bloom_check_cells(g_cells, g_table, g_words);
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(g_cells[i].function, g_table[i].function);
}

// ---- VORNAX_SKIP_CLASS ----

SpawnInfo g_records[512];
SpawnInfo* record_of(u16 id) {
    // The low nine bits of the id pick the record, so the same id gets the same record each time,
    // cleared again. Two ids 512 apart would share one.
    SpawnInfo* r = &g_records[id & 511];
    *r = {};
    r->behaviorPriority = id;
    return r;
}
// The program's rows of the units' classes, each with a record of its id.
const ActorClassRow* unit_rows() {
    static std::vector<ActorClassRow> rows;
    // The list is rebuilt in a static vector, so the pointer returned by an earlier call must not
    // be used after this.
    rows.clear();
    // The registry's end is marked by a row with an empty name.
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r) {
        for (const SeatCase& c : seat_cases())
            if (r->factory == registered_row(c.id)->factory) {
                // Rows are matched by factory, not id, so profiles that share a class come along:
                // 204 is taken because its factory is 203's. The break keeps a row from being
                // added twice.
                rows.push_back(*r);
                rows.back().spawn_info = record_of(r->id);
                break;
            }
    }
    // Closes the list with the empty-name row at which a walk over the rows stops.
    rows.push_back({0, "", nullptr, nullptr, nullptr});
    return rows.data();
}

// The start-up pass's place of the module set-ups, then the registration
// pass under the switch: 0 when the builders skipped and ran as `seated` says
// and the checks ran as `checked` says (Pilfro's template, the fang bloom's).
int skip_run(const char* skip, bool pilfro_seated, bool bloom_seated, bool fire_seated, bool bloom_checked) {
    // The switch is set before the set-ups and the registration, which are the steps it is meant
    // to affect.
    env_set("VORNAX_SKIP_CLASS", skip);
    StateMemberFn pilfro[10], statics[9], table[9];
    u32 pilfro_words[10], bloom_words[9];
    for (u32 i = 0; i < 10; ++i) pilfro[i] = {pilfro_words[i] = kPilfroBase + 8 * i, 0};
    for (u32 i = 0; i < 9; ++i) statics[i] = table[i] = {bloom_words[i] = kBloomBase + 8 * i, 0};
    // The bound arrays are locals of this function, so the set-ups and the registration must both
    // run before it returns.
    TestGameData data;
    data.bind("pilfro.state_template", pilfro)
        .bind("pilfro.state_template_words", pilfro_words)
        .bind("fang_bloom.state_statics", statics)
        .bind("fang_bloom.states", table)
        .bind("fang_bloom.state_words", bloom_words);
    actor_overlay_setup(62);
    actor_overlay_setup(15);
    testing::internal::CaptureStdout();
    actor_registry_install_rows(unit_rows());
    testing::internal::GetCapturedStdout();
    // Demanded in every case, also when Pilfro is skipped: the template check belongs to the
    // module set-up, while the bloom's check is expected to go the way of its class's builder.
    if (pilfro[0].function == pilfro_words[0]) return 1;  // the template check ran at start-up
    if (HostingUnit<Pilfro_row>::is_seated() != pilfro_seated) return 2;
    if (HostingUnit<daHjx_c_row>::is_seated() != bloom_seated) return 3;
    if (HostingUnit<FireFangbloomBig_row>::is_seated() != fire_seated) return 4;
    // The first static cell and the last table cell are looked at, which covers both mounts and
    // both ends of the nine rows.
    if ((statics[0].function != bloom_words[0]) != bloom_checked) return 5;
    if ((table[8].function != bloom_words[8]) != bloom_checked) return 6;
    // No case names Heftrog, so its seat must be there each time; this catches a switch that skips
    // too much.
    return HostingUnit<Heftrog_row>::is_seated() ? 0 : 7;
}

TEST(CourseUnitsSkip, TheSwitchSkipsEveryRowWhoseNameItHolds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* skip;
        bool pilfro, bloom, fire, bloom_checked;
    };
    // A row is skipped when the switch's text contains the row's name. FIRE_FANG_BLOOM contains
    // FANG_BLOOM and so skips both blooms, while FANG_BLOOM does not contain the longer name and
    // leaves the fire bloom seated.
    const Case cases[] = {
        {"PILFRO", false, true, true, true},
        {"FANG_BLOOM", true, false, true, false},
        {"FIRE_FANG_BLOOM", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        EXPECT_EXIT(std::exit(skip_run(c.skip, c.pilfro, c.bloom, c.fire, c.bloom_checked)),
                    ::testing::ExitedWithCode(0), "");
    }
}

// ---- Factories and the heap ----

using CourseUnitsLife = Heaped;

TEST_F(CourseUnitsLife, EachProfileSpawnsOnItsSeatAndTheTearDownGivesBackEveryBlock) {
    struct Size {
        u16 id;
        u32 size;
    };
    // A size of 0 means none is asserted for that id; the spawn and the seat are still checked.
    const Size sizes[] = {{190, 1080}, {239, 1168}, {203, 976}, {204, 976}, {253, 0}, {251, 0}, {252, 0}, {250, 0},
                          {29, 936},   {30, 936},   {55, 816},  {124, 816}, {138, 816}, {146, 816}, {147, 816},
                          {154, 816},  {155, 816},  {161, 932}};
    u32 crunda_word = 0x02131F40;
    TestGameData data;
    data.bind("crunda.table_word", &crunda_word, sizeof crunda_word);
    actor_world::on_low_stack([&] {
        static SpawnInfo scene_record{nullptr, 1, 0, 0, 0, 0, 0, 0};
        // Kept: the registry names actors by the rows it was given last.
        static std::vector<ActorClassRow> rows;
        // The scene's row goes first under id 1, then the units' rows, then the empty-name
        // terminator.
        rows = {{1, "UNITS_SCENE", &scene_record, &actor_world::make_scene, nullptr}};
        for (const ActorClassRow* r = unit_rows(); r->name[0]; ++r) rows.push_back(*r);
        rows.push_back({0, "", nullptr, nullptr, nullptr});
        testing::internal::CaptureStdout();
        actor_registry_install_rows(rows.data());
        testing::internal::GetCapturedStdout();
        auto* scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
        ProcessManager::StepFrame();
        // Read once the scene is made and a frame has run, so the scene's own allocation is
        // already in the baseline.
        const u32 free_before = heap_total_free(heap);
        for (const Size& s : sizes) {
            SCOPED_TRACE(s.id);
            dActor_c* a = static_cast<dActor_c*>(CreateProcessById(s.id, &scene->treeNode, 0, 2));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->profileId, s.id);
            // A lower bound, since the heap may hand out a block larger than the object.
            if (s.size) EXPECT_GE(ExpandingArena::GetBlockSize(a), s.size);
            // The object holds its class's seat (Crunda's after the cartridge's
            // own table word it held while it was built).
            const u32* seat = nullptr;
            // Looks the class up by factory because most ids here are later profiles that have no
            // seat case of their own.
            for (const SeatCase& c : seat_cases())
                if (registered_row(c.id)->factory == registered_row(s.id)->factory) seat = c.table();
            ASSERT_NE(seat, nullptr);
            EXPECT_EQ(a->seat, p32_narrow(seat));
        }
        ProcessManager::StepFrame();
        actor_world::mark_all_for_destruction();
        // The objects were just marked for destruction; two more frames run before the free space
        // is compared.
        ProcessManager::StepFrame();
        ProcessManager::StepFrame();
        EXPECT_EQ(heap_total_free(heap), free_before) << "every block given back";
    });
}

// ---- Probes and the arena stub ----

int probe_run() {
    env_set("VORNAX_ACTOR_PROBE", "1");
    testing::internal::CaptureStdout();
    for (const SeatCase& c : seat_cases()) {
        seat_registered(c.id);
        dActor_c* a = object_on(c.id, c.table());
        // Written for every case, so in the other classes' blocks it sets whatever lies at the
        // looping platform's offset. The block is cleared again for the next case.
        reinterpret_cast<RotatingUpDownPlatformUtm*>(a)->hidden = 1;  // nothing to draw for the looping platform
        slot_call<Render>(a);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // An exit test matches its pattern against the child's standard error alone, so the captured
    // standard output is passed on there.
    std::fputs(out.c_str(), stderr);
    return 0;
}

TEST(CourseUnitsProbes, EachClassesDrawingReportsItsProbeName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One line per class, joined in the order of seat_cases; a class that drew without reporting,
    // or out of turn, breaks the match.
    std::string want;
    for (const char* name : {"HEFTROG", "PILFRO", "TARRAK", "FIRE_FANG_BLOOM", "FANG_BLOOM",
                             "ROTATING_UP_DOWN_PLATFORM", "SLIDING_PLATFORM_FRT", "CRUNDA"})
        want += std::string("\\[actor\\] ") + name + " +model 0x[0-9a-f]+[^\n]*\n";
    EXPECT_EXIT(std::exit(probe_run()), ::testing::ExitedWithCode(0), want);
}

// Pilfro's behaviour through its seat with the probe switch set (to an empty
// value) or unset: 0 when the behaviour's result came back and standard
// output held the probe's line, or nothing.
int pilfro_probe_run(bool on) {
    // An empty value still counts as set; the switch is turned off by removing the variable.
    if (on) env_set("VORNAX_PILFRO_PROBE", "");
    else env_unset("VORNAX_PILFRO_PROBE");
    seat_registered(kProfilePilfro);
    dActor_c* a = object_on(kProfilePilfro, table_of<Pilfro_row>());
    // Positions carry twelve fraction bits, so these print as whole units: 5 << 12 is 20480 and
    // shows as 5.
    a->position = {5 << 12, -3 << 12, 7 << 12};
    reinterpret_cast<Pilfro*>(a)->carriedId = 0x1234;
    reinterpret_cast<Pilfro*>(a)->item = 1;
    testing::internal::CaptureStdout();
    const s32 result = slot_call<Behavior>(a);
    const std::string out = testing::internal::GetCapturedStdout();
    // The behaviour's own result must come through the seat whether or not the probe prints.
    if (result != 1) return 1;
    if (!on) return out.empty() ? 0 : 2;
    const std::regex line(
        "\\[pilfro\\] 0x[0-9a-f]+ pos \\(5,-3,7\\) state e000 held 00001234 t100 [0-9]+ t444 [0-9]+ item 1 "
        "lostcap [0-9]+\n");
    // The whole output has to match, so any extra text beside the probe's line fails too.
    return std::regex_match(out, line) ? 0 : 3;
}

TEST(CourseUnitsProbes, PilfrosProbePrintsItsLineWhenTheSwitchIsSetWhateverItsValue) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(pilfro_probe_run(true)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(pilfro_probe_run(false)), ::testing::ExitedWithCode(0), "");
}

// The arena cell seated with the stub, which is then entered twice: 0 when the
// cell holds the stub, it answered 0 both times and said so once.
int arena_run() {
    u32 cell = 0x0211D9C4;
    TestGameData data;
    data.bind("ov062.arena_cell", &cell, sizeof cell);
    ov062_arena_cell_seat();
    if (cell != entry_word(&ov062_arena_base_stub)) return 1;
    // The cell is 32 bits wide, so its value is widened to pointer size before it becomes a
    // function pointer.
    auto* stub = reinterpret_cast<u32 (*)()>(static_cast<std::uintptr_t>(cell));
    testing::internal::CaptureStderr();
    const bool zero = stub() == 0 && stub() == 0;
    const std::string err = testing::internal::GetCapturedStderr();
    if (!zero) return 2;
    // Compared for equality and not searched, so a second message from the second call would fail
    // here.
    return err ==
                   "  [link21] UNMATCHED arena base entered: data_ov062_0211d9c0 (returns 0; the ov062 heap arena is "
                   "deliberately not mounted)\n"
               ? 0
               : 3;
}

TEST(CourseUnitsArena, TheArenaCellGetsTheStubWhichSaysSoOnceAndAnswersZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(arena_run()), ::testing::ExitedWithCode(0), "");
}

}  // namespace course_units_test
