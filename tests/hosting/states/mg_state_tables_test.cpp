// The minigame state tables: the check of each row form on pairs of the
// tests' own making (seated and counted, each form's two faults with its exact
// line), the check latch, rows sharing one host entry, groups read from the
// build tables and their refusals, the seats' counting, and the dispatch of
// unseated words with its lines and its list of unmatched addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "hosting/states/mg_state_census.h"
#include "hosting/states/mg_state_checks.h"
#include "hosting/states/mg_state_dispatch.h"
#include "hosting/states/mg_state_table.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace mg_state_tables_test {

// The threadsafe style starts the test binary anew for the child, so the statement's process
// shares no counters or latches with the tests that ran before it. The death has to be a SIGABRT;
// a plain exit with an error code fails the expectation.
#define EXPECT_MG_FATAL(statement, line)                                 \
    do {                                                              \
        GTEST_FLAG_SET(death_test_style, "threadsafe");               \
        EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGABRT), whole_line(line)); \
    } while (0)

// ---- Bodies and seats of the tests' own making ----

struct Receiver {
    u32 word = 0;
    // Starts at a value no seat has, so a body that never ran cannot be mistaken for seat 0.
    u32 last_number = 0xffffffffu;
    // Staying at 0 proves that no body was called on this receiver.
    u32 runs = 0;
};
// The seat's own index arrives as the number and comes back as 100 + number, so a result names the
// entry that ran: seat 3 returns 103.
s32 note_body(void* self, u32 number) {
    auto* r = static_cast<Receiver*>(self);
    r->last_number = number;
    ++r->runs;
    return static_cast<s32>(100 + number);
}
// These three functions tell the seat array how a call through a seat is counted. They ignore the
// seat number, so all seats of one array are counted alike.
constexpr MgSeatCount tick(u32) { return MgSeatCount::tick; }
constexpr MgSeatCount enter(u32) { return MgSeatCount::flow_enter; }
constexpr MgSeatCount closure(u32) { return MgSeatCount::closure; }
constexpr auto kTickSeats = mg_seats<&note_body, 4, &tick>;
// For a flow_enter seat the index is also the flow state that the census counts, so calling
// kEnterSeats[7] raises state 7.
constexpr auto kEnterSeats = mg_seats<&note_body, 20, &enter>;
constexpr auto kClosureSeats = mg_seats<&note_body, 2, &closure>;

// The word a table slot holds once this host entry is seated in it; the tests compare slots
// against it.
u32 word_of(StateEntry* e) { return mg_entry_word(e); }

// A snapshot of the census. The counters belong to the process and keep what earlier tests added,
// so tests compare two snapshots and never rely on absolute values.
struct Totals {
    u32 set_state, dispatched, bodies, ticks, closures;
    u32 table_seats, message_seats, pair_seats;
    static Totals now() {
        Totals t{};
        mg_census_totals(&t.set_state, &t.dispatched, &t.bodies, &t.ticks, &t.closures);
        mg_census_seats(&t.table_seats, &t.message_seats, &t.pair_seats);
        return t;
    }
};

// ---- Check rows on synthetic pairs ----

TEST(MgStateChecks, MatchingTableRowsAreSeatedCountedAndCallTheirBodies) {
    // Slot 1 has no check row and holds a word of its own, which shows that the check goes by its
    // rows and not by the length of the table.
    MgStateTableEntry table[3] = {{0x020adeb0, 0}, {0x02011111, 0}, {0x020addcc, 0}};
    const MgTableCheckRow rows[] = {
        {table, "data_ov004_020beb88", 0, 0x020adeb0, kTickSeats[0]},
        {table, "data_ov004_020beb88", 2, 0x020addcc, kTickSeats[3]},
    };
    const Totals before = Totals::now();
    // The class name may be null for this form, because its lines name dScMgBase_c themselves.
    mg_check_table_rows(MgCheckForm::framework_table, nullptr, rows);
    const Totals after = Totals::now();
    EXPECT_EQ(table[0].function, word_of(kTickSeats[0]));
    EXPECT_EQ(table[2].function, word_of(kTickSeats[3]));
    EXPECT_EQ(table[0].adjustment, 0);
    EXPECT_EQ(table[1].function, 0x02011111u) << "a slot without a row is not touched";
    EXPECT_EQ(after.table_seats - before.table_seats, 2u);

    Receiver r;
    // Slot 2 now holds the word of seat 3, not of seat 2: the row chooses the entry, hence 100 + 3
    // = 103.
    EXPECT_EQ(mg_state_call(&r, table[2]), 103);
    EXPECT_EQ(r.last_number, 3u);
    EXPECT_EQ(Totals::now().ticks - after.ticks, 1u);
}

TEST(MgStateChecks, EachSeatCountsWhatItSeats) {
    // Three pairs get seats of three different counting kinds, so one call through each shows
    // which census totals a kind feeds.
    MgStateTableEntry pairs[3] = {{0x020bc92c, 0}, {0x020bc8bc, 0}, {0x020bc17c, 0}};
    const MgPairCheckRow rows[] = {
        {&pairs[0], "020bc92c", 0x020bc92c, kEnterSeats[7]},
        {&pairs[1], "020bc8bc", 0x020bc8bc, kTickSeats[1]},
        {&pairs[2], "020bc17c", 0x020bc17c, kClosureSeats[0]},
    };
    const Totals t0 = Totals::now();
    mg_check_pair_rows(rows);
    EXPECT_EQ(Totals::now().pair_seats - t0.pair_seats, 3u);
    // The per-state counts are not part of Totals, so they are read separately before and after
    // the calls.
    u32 states_before[kMgFlowStates];
    ASSERT_EQ(mg_census_states(states_before, kMgFlowStates), kMgFlowStates);

    Receiver r;
    const Totals t1 = Totals::now();
    mg_state_call(&r, pairs[0]);
    mg_state_call(&r, pairs[1]);
    mg_state_call(&r, pairs[2]);
    const Totals t2 = Totals::now();
    u32 states_after[kMgFlowStates];
    mg_census_states(states_after, kMgFlowStates);
    // Three calls were made, yet every total rises by exactly 1. A total fed by two of the seats
    // would show 2 here.
    EXPECT_EQ(t2.set_state - t1.set_state, 1u);
    EXPECT_EQ(t2.dispatched - t1.dispatched, 1u);
    EXPECT_EQ(t2.bodies - t1.bodies, 1u);
    EXPECT_EQ(t2.ticks - t1.ticks, 1u);
    EXPECT_EQ(t2.closures - t1.closures, 1u);
    // The state counted is the seat's index, 7; a tick or closure call must not raise any state.
    for (u32 s = 0; s < kMgFlowStates; ++s) EXPECT_EQ(states_after[s] - states_before[s], s == 7 ? 1u : 0u) << s;
    EXPECT_EQ(r.runs, 3u);
}

TEST(MgStateCensus, TheGettersTakeNullOutParametersAndFillAtMostWhatTheyAreGiven) {
    mg_census_totals(nullptr, nullptr, nullptr, nullptr, nullptr);
    mg_census_dispatch(nullptr, nullptr);
    mg_census_message_bodies(nullptr, nullptr);
    mg_census_seats(nullptr, nullptr, nullptr);
    // Two elements longer than the number of states, so that the second call below can ask for
    // more values than exist.
    u32 states[kMgFlowStates + 2] = {};
    // A marker in the first element past the five requested; an overrun by one would overwrite it.
    states[5] = 0xfeedu;
    EXPECT_EQ(mg_census_states(states, 5), 5u);
    EXPECT_EQ(states[5], 0xfeedu) << "the sixth value is not written";
    // The return value is the number of values written, capped at the number of states even when
    // the buffer is longer.
    EXPECT_EQ(mg_census_states(states, kMgFlowStates + 2), kMgFlowStates);
    EXPECT_EQ(mg_census_states(nullptr, kMgFlowStates), 0u);
    u32 traps = mg_census_unmatched_traps();
    mg_census_note_trap();
    EXPECT_EQ(mg_census_unmatched_traps(), traps + 1);
}

// Check rows may share a host entry. Both pairs end with the same word, so after seating the word
// no longer tells which console address the pair held.
TEST(MgStateChecks, TwoRowsNamingOneHostEntrySeatBothWords) {
    MgStateTableEntry first = {0x020bc17c, 0}, second = {0x020bc184, 0};
    const MgPairCheckRow rows[] = {
        {&first, "020bc17c", 0x020bc17c, kClosureSeats[1]},
        {&second, "020bc184", 0x020bc184, kClosureSeats[1]},
    };
    mg_check_pair_rows(rows);
    EXPECT_EQ(first.function, word_of(kClosureSeats[1]));
    EXPECT_EQ(second.function, word_of(kClosureSeats[1]));
}

TEST(MgStateChecks, CallingAnEntry) {
    // Two adjacent receivers, so that an adjustment of sizeof(Receiver) turns a pointer to the
    // first into a pointer to the second.
    Receiver r[2];
    // A word of 0 calls nothing.
    EXPECT_EQ(mg_state_call(&r[0], kMgNullPair), 0);
    EXPECT_EQ(r[0].runs, 0u);
    // The adjustment moves the receiver.
    const MgStateTableEntry moved = {word_of(kTickSeats[2]), static_cast<s32>(sizeof(Receiver))};
    // The result 102 shows that seat 2 ran, and the run counts below show that it ran on r[1]
    // although r[0] was passed.
    EXPECT_EQ(mg_state_call(&r[0], moved), 102);
    EXPECT_EQ(r[0].runs, 0u);
    EXPECT_EQ(r[1].runs, 1u);
}

// Each form's two faults: a wrong word and a nonzero adjustment.
struct Fault {
    MgCheckForm form;
    // The pair placed in slot 1. Every case expects 020adeb0/0 there, so either the word or the
    // adjustment differs, never both.
    MgStateTableEntry found;
    // The complete expected line. Adjustments appear in signed decimal, so -8 is printed as such
    // and not as a hex word.
    const char* line;
};
const Fault kFaults[] = {
    {MgCheckForm::framework_table, {0x020adeb4, 0},
     "FATAL: dScMgBase_c framework table data_ov004_020beb88 slot 1: the sinit left 020adeb4/0, the ROM's own pairs "
     "say 020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::framework_table, {0x020adeb0, 4},
     "FATAL: dScMgBase_c framework table data_ov004_020beb88 slot 1: the sinit left 020adeb0/4, the ROM's own pairs "
     "say 020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::sinit_table, {0x00000000, 0},
     "FATAL: dScMgBase_c framework table data_ov004_020bf428 slot 1: __sinit_ov004_020b955c left 00000000/0, the "
     "ROM's own source pair says 020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::sinit_table, {0x020adeb0, -8},
     "FATAL: dScMgBase_c framework table data_ov004_020bf428 slot 1: __sinit_ov004_020b955c left 020adeb0/-8, the "
     "ROM's own source pair says 020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::minigame_table, {0x02123456, 0},
     "FATAL: dScMgCoin_c state table data_ov006_021a0000 slot 1: the sinit left 02123456/0, the ROM's own pairs say "
     "020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::minigame_table, {0x020adeb0, 1},
     "FATAL: dScMgCoin_c state table data_ov006_021a0000 slot 1: the sinit left 020adeb0/1, the ROM's own pairs say "
     "020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::pair_global, {0x020adeb1, 0},
     "FATAL: dScMgBase_c pair global data_ov004_020bc17c: the mount holds 020adeb1/0, the ROM's own bytes say "
     "020adeb0/0 -- WRONG BYTES\n"},
    {MgCheckForm::pair_global, {0x020adeb0, 12},
     "FATAL: dScMgBase_c pair global data_ov004_020bc17c: the mount holds 020adeb0/12, the ROM's own bytes say "
     "020adeb0/0 -- WRONG BYTES\n"},
};

// Runs in the death test's child. The first row matches and the second carries the fault, so the
// line has to name slot 1 or the second pair's address, which a check that reported its first row
// would get wrong.
void run_fault(const Fault& f) {
    MgStateTableEntry table[2] = {{0x020adeb0, 0}, f.found};
    if (f.form == MgCheckForm::pair_global) {
        const MgPairCheckRow rows[] = {{&table[0], "020bc174", 0x020adeb0, kTickSeats[0]},
                                       {&table[1], "020bc17c", 0x020adeb0, kTickSeats[1]}};
        mg_check_pair_rows(rows);
    } else {
        // The sinit form takes the bare address and its line adds the data_ov004_ prefix, as the
        // pair form does; the other two table forms take the full symbol name.
        const char* name = f.form == MgCheckForm::framework_table ? "data_ov004_020beb88"
                           : f.form == MgCheckForm::sinit_table   ? "020bf428"
                                                                  : "data_ov006_021a0000";
        const MgTableCheckRow rows[] = {{table, name, 0, 0x020adeb0, kTickSeats[0]},
                                        {table, name, 1, 0x020adeb0, kTickSeats[1]}};
        // The class name is passed for all table forms, but the expected lines show it for
        // minigame_table alone; the framework and sinit lines say dScMgBase_c regardless.
        mg_check_table_rows(f.form, "dScMgCoin_c", rows);
    }
}

TEST(MgStateChecksDeathTest, EachFormsWrongWordAndAdjustmentAbortWithItsLine) {
    // A fault ends its process, so every case needs a child of its own.
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.line);
        EXPECT_MG_FATAL(run_fault(f), f.line);
    }
}

// ---- Groups read from the build tables ----

// Two pairs and a three-entry table of the game's data, named by their console
// addresses, and the check rows of a group over them.
struct GroupWorld {
    MgStateTableEntry pair_a = {0x02100000, 0};
    MgStateTableEntry pair_b = {0x02100040, 0};
    // The middle slot is empty and has no check row; it must still be 0 after the group is seated.
    MgStateTableEntry table[3] = {{0x02100080, 0}, {0, 0}, {0x021000c0, 0}};
    // A record gives the console address, the slot, the word expected there and the index of the
    // host entry. Both pairs ask for host entry 1.
    std::vector<MgCheckRecord> pair_rows = {{0x020bc17c, 0, 0x02100000, 1}, {0x020bc274, 0, 0x02100040, 1}};
    // The slot and the host entry are independent: slot 2 is seated with entry 1.
    std::vector<MgCheckRecord> table_rows = {{0x020beb88, 0, 0x02100080, 0}, {0x020beb88, 2, 0x021000c0, 1}};
    TestGameData data;
    // Changes to the row vectors must come before this call, since it hands over their data
    // pointer and byte size as they are now. A row pushed later would not be counted and could
    // move the storage.
    void mount() {
        // The seats are written into the members themselves, which is why the tests read the
        // results from pair_a, pair_b and table.
        data.object("data_ov004_020bc17c", &pair_a, sizeof pair_a)
            .object("data_ov004_020bc274", &pair_b, sizeof pair_b)
            .object("data_ov004_020beb88", table, sizeof table)
            .bind("mg.effect_draw_checks", pair_rows.data(), pair_rows.size() * sizeof(MgCheckRecord))
            .bind("mg.effect_update_checks", table_rows.data(), table_rows.size() * sizeof(MgCheckRecord));
    }
};
// The last field is the number of check rows the game has for the group, which the bound byte size
// must match. The number of host entries comes from the seat array: four for the first group, two
// for the second.
const MgCheckGroup kGroups[] = {
    {DataKeyFor<void>("mg.effect_update_checks").index, MgCheckForm::framework_table, nullptr, kTickSeats, 2},
    {DataKeyFor<void>("mg.effect_draw_checks").index, MgCheckForm::pair_global, nullptr, kClosureSeats, 2},
};

TEST(MgStateChecks, AGroupOfTheBuildTablesIsSeatedOnceAndASecondCheckLooksAtNothing) {
    GroupWorld w;
    w.mount();
    // The latch belongs to the caller. A local one that starts false lets the check run here
    // whatever other tests have done.
    bool latch = false;
    mg_run_check(latch, kGroups);
    EXPECT_TRUE(latch);
    EXPECT_EQ(w.pair_a.function, word_of(kClosureSeats[1]));
    EXPECT_EQ(w.pair_b.function, word_of(kClosureSeats[1]));
    EXPECT_EQ(w.table[0].function, word_of(kTickSeats[0]));
    EXPECT_EQ(w.table[1].function, 0u);
    EXPECT_EQ(w.table[2].function, word_of(kTickSeats[1]));
    // A second mount in the process: the pairs now hold other words, and the
    // latched check does not look at them.
    w.pair_a = {0x0badbad0, 4};
    // Capturing starts after the first check, so the empty text below speaks for the second check
    // alone.
    StderrCapture err;
    mg_run_check(latch, kGroups);
    EXPECT_EQ(err.text(), "");
    // The pair is both wrong and unseated, so a check that looked at it would have aborted on it,
    // and a seating would have replaced the word.
    EXPECT_EQ(w.pair_a.function, 0x0badbad0u);
}

TEST(MgStateChecksDeathTest, AGroupOfTheBuildTablesAbortsOnItsFirstWrongRow) {
    GroupWorld w;
    // Spoils the slot of the group's second row; the row for slot 0 still matches.
    w.table[2].function = 0x021000c4;
    w.mount();
    bool latch = false;
    EXPECT_MG_FATAL(mg_run_check(latch, kGroups),
                 "FATAL: dScMgBase_c framework table data_ov004_020beb88 slot 2: the sinit left 021000c4/0, the ROM's "
                 "own pairs say 021000c0/0 -- WRONG BYTES\n");
}

// Rows that do not fit the game's data: said in one line, that group neither
// checked nor seated, the other group still seated.
struct Damage {
    const char* what;
    // Applied before mount(), so the bound rows and their byte size are already the damaged ones.
    void (*spoil)(GroupWorld&);
    const char* line_part;
};
// In the last case three rows of 16 bytes make 48 where the group expects 2 * 16 = 32. The bad
// slot and the bad host entry are both one past the end: the table has slots 0 to 2, the seat
// array entries 0 to 3.
const Damage kDamage[] = {
    {"a place outside the game's data", [](GroupWorld& w) { w.table_rows[1].address = 0x023ff000; },
     "[scene] mg.effect_update_checks row 1 (023ff000 slot 2, host entry 1) lies outside the game's data"},
    {"a slot past the table", [](GroupWorld& w) { w.table_rows[1].slot = 3; },
     "[scene] mg.effect_update_checks row 1 (020beb88 slot 3, host entry 1) lies outside the game's data"},
    {"a host entry past the group's", [](GroupWorld& w) { w.table_rows[0].seat = 4; },
     "[scene] mg.effect_update_checks row 0 (020beb88 slot 0, host entry 4)"},
    {"a row too many", [](GroupWorld& w) { w.table_rows.push_back(w.table_rows[0]); },
     "[scene] mg.effect_update_checks: the build's tables give 48 bytes of check rows, the game has 2 rows of 16"},
};

TEST(MgStateChecks, DamagedRowsAreRefusedInOneLineAndTheirGroupIsNotSeated) {
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(d.what);
        GroupWorld w;
        d.spoil(w);
        w.mount();
        StderrCapture err;
        bool latch = false;
        mg_run_check(latch, kGroups);
        const std::string text = err.text();
        EXPECT_NE(text.find(d.line_part), std::string::npos) << text;
        // The number of newlines shows that nothing else was printed, neither a second report for
        // the same group nor one for the other group.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // In the first two cases row 0 is sound and its slot still keeps the console word, so a
        // group's rows are all examined before the first one is seated.
        EXPECT_EQ(w.table[0].function, 0x02100080u);
        EXPECT_EQ(w.table[2].function, 0x021000c0u);
        // A refusal does not end the run: the pair group, which comes later in kGroups, is still
        // checked and seated.
        EXPECT_EQ(w.pair_a.function, word_of(kClosureSeats[1]));
    }
}

// ---- The dispatch of unseated words ----

struct DispatchCase {
    const char* what;
    // Selects port_mg_call1, which passes one extra argument, instead of port_mg_call0; the host
    // address lines name the function used.
    bool one_argument;
    u32 word;
    s32 adjustment;
    const char* line;  // null: nothing is printed
};
// The cases mark out the console range: 0x02000000 already counts as a console address, while
// 0x02400000 is reported as a host address. The adjustment is printed as an unsigned word, so -4
// reads 0xfffffffc.
const DispatchCase kDispatch[] = {
    {"word 0", false, 0, 0, nullptr},
    {"word 0 with an argument", true, 0, 0, nullptr},
    {"a host address", false, 0x00412340,  0,
     "  [scene] port_mg_call0 WAS HANDED A HOST ADDRESS 0x00412340. A seated table's word reached the QV address "
     "switch, which cannot match it, so nothing was called. The seat that owns that word has to dispatch it "
     "directly. port/unmatched/MgBase_StateDispatch\n"},
    {"a host address with an argument", true, 0x02400000, 0,
     "  [scene] port_mg_call1 WAS HANDED A HOST ADDRESS 0x02400000. A seated table's word reached the QV address "
     "switch, which cannot match it, so nothing was called. The seat that owns that word has to dispatch it "
     "directly. port/unmatched/MgBase_StateDispatch\n"},
    {"an unknown console address", false, 0x0212abcd, 0,
     "  [scene] MINIGAME STATE DISPATCH UNHANDLED: QV address 0x0212abcd (adjustment 0x00000000). Nothing was "
     "called. port/unmatched/MgBase_StateDispatch\n"},
    {"the lowest console address", true, 0x02000000, 0,
     "  [scene] MINIGAME STATE DISPATCH UNHANDLED: QV address 0x02000000 (adjustment 0x00000000). Nothing was "
     "called. port/unmatched/MgBase_StateDispatch\n"},
    {"a nonzero adjustment", false, 0x0212abcd, -4,
     "  [scene] MINIGAME STATE DISPATCH with a NONZERO ADJUSTMENT, which no measured pair in this closure has: QV "
     "address 0x0212abcd (adjustment 0xfffffffc). Nothing was called. port/unmatched/MgBase_StateDispatch\n"},
};

TEST(MgStateDispatch, EachWordIsRoutedOrReportedInItsLine) {
    for (const DispatchCase& c : kDispatch) {
        SCOPED_TRACE(c.what);
        Receiver r;
        u32 calls0, unmatched0, calls1, unmatched1;
        mg_census_dispatch(&calls0, &unmatched0);
        StderrCapture err;
        const s32 ran = c.one_argument ? port_mg_call1(&r, c.word, c.adjustment, 7) : port_mg_call0(&r, c.word, c.adjustment);
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(err.text(), c.line ? c.line : "");
        mg_census_dispatch(&calls1, &unmatched1);
        // Every call counts as a dispatch, even one with word 0 that prints nothing.
        EXPECT_EQ(calls1 - calls0, 1u);
        // The unhandled and the nonzero adjustment lines contain this phrase and count as
        // unmatched. The host address lines do not contain it, and they leave the unmatched count
        // alone.
        const bool reported = c.line && std::string(c.line).find("MINIGAME STATE DISPATCH") != std::string::npos;
        EXPECT_EQ(unmatched1 - unmatched0, reported ? 1u : 0u);
        EXPECT_EQ(r.runs, 0u);
    }
}

TEST(MgStateDispatch, AnUnseatedEntryCallGoesThroughTheDispatch) {
    Receiver r;
    StderrCapture err;
    // The word is a console address that no seat replaced, so mg_state_call hands it on instead of
    // calling it as a host function.
    EXPECT_EQ(mg_state_call(&r, MgStateTableEntry{0x02155550, 0}, 3), 0);
    EXPECT_NE(err.text().find("MINIGAME STATE DISPATCH UNHANDLED: QV address 0x02155550"), std::string::npos);
}

TEST(MgStateDispatch, TheSeventeenthDistinctAddressIsPrintedButNotListed) {
    // The list and the counters last as long as the process, and earlier tests report addresses of
    // their own, so the exact figures below need a new one.
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        Receiver r;
        // Fills the list with 16 distinct addresses, 0x02100000 to 0x021000f0.
        for (u32 i = 0; i < 16; ++i) port_mg_call0(&r, 0x02100000 + 0x10 * i, 0);
        port_mg_call0(&r, 0x02100000, 0);  // seen before: counted, not listed again
        StderrCapture err;
        port_mg_call1(&r, 0x02200000, 0, 1);
        checks.contains(err.text(), "MINIGAME STATE DISPATCH UNHANDLED: QV address 0x02200000", "the 17th is printed");
        u32 calls = 0, unmatched = 0;
        mg_census_dispatch(&calls, &unmatched);
        // 16 distinct addresses, one repeat and the 17th address make 18; neither the repeat nor
        // the full list keeps a call from being counted.
        checks.eq(calls, 18u, "dispatch calls");
        checks.eq(unmatched, 18u, "unmatched");
        // Longer than the list can get, so the returned count is limited by the list and not by
        // this buffer.
        u32 list[kMgUnmatchedListed + 4] = {};
        checks.eq(mg_census_unmatched_list(list, kMgUnmatchedListed + 4), kMgUnmatchedListed, "listed");
        // The list keeps the order in which the addresses were first seen.
        for (u32 i = 0; i < 16; ++i) checks.eq_hex(list[i], 0x02100000 + 0x10 * i, "listed address");
    });
}

}  // namespace mg_state_tables_test
