// The actor state machines: the three row forms' operations over tables seated
// by the state seats (empty enters, re-entry, the tick of the current row),
// the refusals that quarantine the actor instead of calling an empty word, the
// seats' three record forms with their exact FATAL lines, and the enemy
// death-state seat that accepts seated cells and runs once.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "diag/faults/fault_hooks.h"
#include "hosting/actors/quarantine.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/p32.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/actors/enemy/enemy_base.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/run_vornax.h"
#include "test_wraps.h"

namespace actor_state_ex_test {

#define EXPECT_STATE_FATAL(statement, line)                                                    \
    do {                                                                                       \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                        \
        EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGABRT), whole_line(line));          \
    } while (0)

// What the state routines did, in order.
std::string g_trace;

// A process record head (class id at +0x0C) followed by the class's fields.
struct ActorHead {
    u32 table = 0;
    u32 serial = 0;
    u32 parameter = 0;
    u16 class_id = 0;
    u16 pad = 0;
};

// A by-row class.
struct Walker : ActorHead {
    P32<const ActorState> state = nullptr;
    s32 Enter0() { return g_trace += "enter0 ", 7; }
    s32 Tick0() { return g_trace += "tick0 ", 10; }
    s32 Tick1() { return g_trace += "tick1 ", 11; }
    s32 Enter2() { return g_trace += "enter2 ", 27; }
    s32 Tick2() { return g_trace += "tick2 ", 12; }
};
static_assert(offsetof(Walker, class_id) == 0x0C);

// A by-index class with the 20-byte rows.
struct Lift : ActorHead {
    u32 state = 0;
    s32 Enter0() { return g_trace += "enter0 ", 7; }
    s32 Tick0() { return g_trace += "tick0 ", 10; }
    s32 Enter1() { return g_trace += "enter1 ", 17; }
    s32 Tick1() { return g_trace += "tick1 ", 11; }
    void Enter2() { g_trace += "enter2 "; }
};

// A one-function class with a state byte.
struct Bird : ActorHead {
    u8 state = 0;
    s32 Hop() { return g_trace += "hop ", 1; }
    s32 Fly() { return g_trace += "fly ", 2; }
};

// The cartridge's words of the synthetic tables.
constexpr u32 kW0Enter = 0x02110000, kW0Tick = 0x02110004, kW1Tick = 0x02110008, kW2Enter = 0x0211000C,
              kW2Tick = 0x02110010;

// Walker: row 1 has no enter function in the cartridge's table.
ActorState g_walker_rows[3] = {{{kW0Enter, 0}, {kW0Tick, 0}}, {{0, 0}, {kW1Tick, 0}}, {{kW2Enter, 0}, {kW2Tick, 0}}};
StateTable<ActorState> g_walker_table{"Walker", 3};
using WalkerStates = StateByRow<&Walker::state, g_walker_table>;
constexpr StateSeatRecord kWalkerSeat[] = {
    {0, 0, kW0Enter, state_method<&Walker::Enter0>}, {0, 1, kW0Tick, state_method<&Walker::Tick0>},
    {1, 1, kW1Tick, state_method<&Walker::Tick1>},   {2, 0, kW2Enter, state_method<&Walker::Enter2>},
    {2, 1, kW2Tick, state_method<&Walker::Tick2>},
};

// Lift: row 2 has an enter and no tick; the spare words carry marks.
ActorStateEx g_lift_rows[3] = {{{0x02120000, 0}, {0x02120004, 0}, 0xAAAA0000},
                               {{0x02120008, 0}, {0x0212000C, 0}, 0xAAAA0001},
                               {{0x02120010, 0}, {0, 0}, 0xAAAA0002}};
StateTable<ActorStateEx> g_lift_table{"Lift", 3};
using LiftStates = StateByIndex<&Lift::state, g_lift_table>;
constexpr StateSeatRowRecord kLiftSeat[] = {
    {0x02120000, 0x02120004, state_method<&Lift::Enter0>, state_method<&Lift::Tick0>},
    {0x02120008, 0x0212000C, state_method<&Lift::Enter1>, state_method<&Lift::Tick1>},
};
// Row 2's enter by its place, the row form covering only rows 0 and 1.
const StateSeatAddressRecord kLiftRow2Seat[] = {{&g_lift_rows[2].init, 0x02120010, state_method<&Lift::Enter2>}};

// Bird: four rows, row 2 empty.
StateMemberFn g_bird_rows[4] = {{0x02130000, 0}, {0x02130004, 0}, {0, 0}, {0x02130000, 0}};
StateTable<StateMemberFn> g_bird_table{"Bird", 4};
using BirdStates = StateOneFunction<&Bird::state, g_bird_table>;
const StateSeatAddressRecord kBirdSeat[] = {{&g_bird_rows[0], 0x02130000, state_method<&Bird::Hop>},
                                            {&g_bird_rows[1], 0x02130004, state_method<&Bird::Fly>},
                                            {&g_bird_rows[3], 0x02130000, state_method<&Bird::Hop>}};

// Binds and seats the three tables once in this process, as the classes' seat
// builders do.
void seat_all() {
    static bool done = false;
    if (done) return;
    done = true;
    state_table_bind(g_walker_table, g_walker_rows);
    state_seat_cells({"FATAL: Walker state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, g_walker_table, kWalkerSeat);
    state_table_bind(g_lift_table, g_lift_rows);
    state_seat_rows("Lift", g_lift_table, kLiftSeat);
    state_seat_addressed({"FATAL: Lift state %u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, kLiftRow2Seat);
    state_table_bind(g_bird_table, g_bird_rows);
    state_seat_addressed({"FATAL: Bird state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, kBirdSeat);
}

u32 word_of(StateEntry* e) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(e)); }

// ---- Seats ----

TEST(ActorStateSeat, EveryRecordedCellGetsItsHostEntryAndNothingElseIsWritten) {
    seat_all();
    struct Cell {
        const char* what;
        const StateMemberFn& cell;
        u32 want;
    } cells[] = {
        {"walker 0 enter", g_walker_rows[0].init, word_of(state_method<&Walker::Enter0>)},
        {"walker 0 tick", g_walker_rows[0].main, word_of(state_method<&Walker::Tick0>)},
        {"walker 1 enter (empty)", g_walker_rows[1].init, 0},
        {"walker 1 tick", g_walker_rows[1].main, word_of(state_method<&Walker::Tick1>)},
        {"walker 2 enter", g_walker_rows[2].init, word_of(state_method<&Walker::Enter2>)},
        {"walker 2 tick", g_walker_rows[2].main, word_of(state_method<&Walker::Tick2>)},
        {"lift 0 enter", g_lift_rows[0].init, word_of(state_method<&Lift::Enter0>)},
        {"lift 0 tick", g_lift_rows[0].main, word_of(state_method<&Lift::Tick0>)},
        {"lift 1 enter", g_lift_rows[1].init, word_of(state_method<&Lift::Enter1>)},
        {"lift 1 tick", g_lift_rows[1].main, word_of(state_method<&Lift::Tick1>)},
        {"lift 2 enter", g_lift_rows[2].init, word_of(state_method<&Lift::Enter2>)},
        {"lift 2 tick (empty)", g_lift_rows[2].main, 0},
        {"bird 0", g_bird_rows[0], word_of(state_method<&Bird::Hop>)},
        {"bird 1", g_bird_rows[1], word_of(state_method<&Bird::Fly>)},
        {"bird 2 (empty)", g_bird_rows[2], 0},
        {"bird 3", g_bird_rows[3], word_of(state_method<&Bird::Hop>)},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(c.cell.function, c.want) << c.what;
        EXPECT_EQ(c.cell.adjustment, 0) << c.what;
    }
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(g_lift_rows[i].spare, 0xAAAA0000u + i) << "the spare word of lift row " << i;
}

// Each case seats a fresh table whose one bad cell aborts with its line.
struct SeatFault {
    const char* name;
    void (*seat)();
    const char* line;
};

ActorStateEx g_bad_ex[3];
StateTable<ActorStateEx> g_bad_ex_table{"dPathLiftActor_c", 3};
ActorState g_bad_rows[2];
StateTable<ActorState> g_bad_rows_table{"Snowman", 2};
StateMemberFn g_bad_cells[3];

void fill_ex(s32 adjustment, u32 tick1) {
    for (u32 r = 0; r < 3; ++r) g_bad_ex[r] = {{0x02140000 + 8 * r, 0}, {0x02140004 + 8 * r, 0}, 0};
    g_bad_ex[1].main = {tick1, adjustment};
    state_table_bind(g_bad_ex_table, g_bad_ex);
}
void seat_ex() {
    StateSeatRecord records[6];
    for (u32 i = 0; i < 6; ++i)
        records[i] = {i / 2, i % 2, 0x02140000 + 4 * i, state_method<&Lift::Tick0>};
    state_seat_cells({"FATAL: PathLift state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, g_bad_ex_table, records);
}
void seat_rows_bad() {
    g_bad_rows[0] = {{0x02150000, 0}, {0x02150004, 0}};
    g_bad_rows[1] = {{0x02150008, 0}, {0x02150000, 1}};
    state_table_bind(g_bad_rows_table, g_bad_rows);
    const StateSeatRowRecord records[] = {
        {0x02150000, 0x02150004, state_method<&Lift::Enter0>, state_method<&Lift::Tick0>},
        {0x02150008, 0x0215000C, state_method<&Lift::Enter1>, state_method<&Lift::Tick1>}};
    state_seat_rows("Snowman", g_bad_rows_table, records);
}
void seat_cells_bad() {
    g_bad_cells[0] = {0x02160000, 0};
    g_bad_cells[1] = {0x02160004, 0};
    g_bad_cells[2] = {0x02160099, 0};
    const StateSeatAddressRecord records[] = {{&g_bad_cells[0], 0x02160000, state_method<&Bird::Hop>},
                                              {&g_bad_cells[1], 0x02160004, state_method<&Bird::Hop>},
                                              {&g_bad_cells[2], 0x02160008, state_method<&Bird::Hop>}};
    state_seat_addressed({"FATAL: Rabbit state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, records);
}

// The labelled form over two cells of an object module's table, the second
// cell given `word` and `adjustment`.
StateMemberFn g_labelled[2];
constexpr StateSeatSplitText kOv091Lines = {
    "FATAL: ov091 state seat %s: mounted fn word reads 0x%08x, the ROM says 0x%08x\n",
    "FATAL: ov091 state seat %s: delta word is 0x%08x, every ov091 PMF record's delta is 0 in the ROM\n"};
void seat_labelled(u32 word, s32 adjustment) {
    g_labelled[0] = {0x02134c38, 0};
    g_labelled[1] = {word, adjustment};
    const StateSeatLabelRecord records[] = {{"lift/state0", &g_labelled[0], 0x02134c38, state_method<&Lift::Tick0>},
                                            {"gustel/c0-tick", &g_labelled[1], 0x02134c40, state_method<&Lift::Tick1>}};
    state_seat_labelled(kOv091Lines, records);
}

TEST(ActorStateSeat, TheLabelledFormSeatsEachCellThatHoldsTheCartridgesWord) {
    seat_labelled(0x02134c40, 0);
    EXPECT_EQ(g_labelled[0].function, word_of(state_method<&Lift::Tick0>));
    EXPECT_EQ(g_labelled[1].function, word_of(state_method<&Lift::Tick1>));
    EXPECT_EQ(g_labelled[1].adjustment, 0);
}

const SeatFault kSeatFaults[] = {
    {"adjustment 1 on the right word",
     [] {
         fill_ex(1, 0x0214000C);
         seat_ex();
     },
     "FATAL: PathLift state 1/1: the sinit left 0214000c/1, the ROM's own table says 0214000c/0 -- WRONG BYTES\n"},
    {"another word",
     [] {
         fill_ex(0, 0x02149999);
         seat_ex();
     },
     "FATAL: PathLift state 1/1: the sinit left 02149999/0, the ROM's own table says 0214000c/0 -- WRONG BYTES\n"},
    {"row form, tick half wrong", seat_rows_bad,
     "FATAL: Snowman state cell 1: the sinit left 02150008/0 02150000/1, the ROM's own records say 02150008/0 "
     "0215000c/0 -- WRONG BYTES\n"},
    {"address form", seat_cells_bad,
     "FATAL: Rabbit state 2: the mount holds 02160099/0, the ROM's own table says 02160008/0 -- WRONG BYTES\n"},
    {"labelled form, another function word", [] { seat_labelled(0x02134c44, 0); },
     "FATAL: ov091 state seat gustel/c0-tick: mounted fn word reads 0x02134c44, the ROM says 0x02134c40\n"},
    {"labelled form, a delta", [] { seat_labelled(0x02134c40, 8); },
     "FATAL: ov091 state seat gustel/c0-tick: delta word is 0x00000008, every ov091 PMF record's delta is 0 in the "
     "ROM\n"},
    {"labelled form, both: the function word is told first", [] { seat_labelled(0x0, -1); },
     "FATAL: ov091 state seat gustel/c0-tick: mounted fn word reads 0x00000000, the ROM says 0x02134c40\n"},
    {"cell form before the table is bound",
     [] {
         const StateSeatRecord r[] = {{0, 0, 0x02140000, state_method<&Lift::Tick0>}};
         StateTable<ActorStateEx> unbound{"Sporr", 2};
         state_seat_cells({"FATAL: Sporr state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, unbound, r);
     },
     "FATAL: Sporr state 0/0: the seat ran before the state table Sporr was bound\n"},
    {"cell form, a record past the rows",
     [] {
         fill_ex(0, 0x0214000C);
         const StateSeatRecord r[] = {{3, 0, 0x02140018, state_method<&Lift::Tick0>}};
         state_seat_cells({"FATAL: PathLift state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, g_bad_ex_table, r);
     },
     "FATAL: PathLift state 3/0: the seat record is outside the 3 rows of dPathLiftActor_c\n"},
};

TEST(ActorStateSeatDeathTest, AWrongCellAbortsWithItsLine) {
    for (const SeatFault& f : kSeatFaults) {
        SCOPED_TRACE(f.name);
        EXPECT_STATE_FATAL(f.seat(), f.line);
    }
}

// ---- Operations ----

// One form's change, enter and tick on a fresh actor, as the class uses them.
struct FormCase {
    const char* form;
    std::string (*run)();
    const char* want;
};

std::string walker_run() {
    Walker w;
    std::string r;
    r += std::to_string(WalkerStates::ChangeState(&w, &g_walker_rows[1])) + " ";  // empty enter: 1, no call
    r += (w.state.get() == &g_walker_rows[1] ? "stored " : "not-stored ");
    r += std::to_string(WalkerStates::TickState(&w)) + " ";
    r += std::to_string(WalkerStates::ChangeState(&w, &g_walker_rows[0])) + " ";
    r += std::to_string(WalkerStates::ChangeState(&w, &g_walker_rows[0])) + " ";  // again: enter reruns
    r += std::to_string(WalkerStates::EnterState(&w)) + " ";
    r += std::to_string(WalkerStates::TickState(&w)) + " ";
    r += std::to_string(WalkerStates::ChangeState(&w, &g_walker_rows[2])) + " ";
    r += std::to_string(WalkerStates::TickState(&w));
    return r;
}
std::string lift_run() {
    Lift l;
    std::string r;
    r += std::to_string(LiftStates::ChangeState(&l, 1)) + " ";
    r += std::to_string(l.state) + " ";
    r += std::to_string(LiftStates::ChangeState(&l, 1)) + " ";  // again: enter reruns
    r += std::to_string(LiftStates::TickState(&l)) + " ";
    r += std::to_string(LiftStates::ChangeState(&l, 0)) + " ";
    r += std::to_string(LiftStates::TickState(&l)) + " ";
    r += std::to_string(LiftStates::EnterState(&l)) + " ";
    r += std::to_string(LiftStates::ChangeState(&l, 2));  // a void routine returns 0
    return r;
}
std::string bird_run() {
    Bird b;
    std::string r;
    r += std::to_string(BirdStates::RunState(&b)) + " ";
    b.state = 1;  // a change is a plain store
    r += std::to_string(BirdStates::RunState(&b)) + " ";
    b.state = 3;
    r += std::to_string(BirdStates::RunState(&b));
    return r;
}

const FormCase kForms[] = {
    {"by row", walker_run, "1 stored 11 7 7 7 10 27 12 | tick1 enter0 enter0 enter0 tick0 enter2 tick2 "},
    {"by index", lift_run, "17 1 17 11 7 10 7 0 | enter1 enter1 tick1 enter0 tick0 enter0 enter2 "},
    {"one function", bird_run, "1 2 1 | hop fly hop "},
};

TEST(ActorStateOperations, EachFormRunsTheRowsItsStateNames) {
    seat_all();
    for (const FormCase& f : kForms) {
        g_trace.clear();
        const std::string results = f.run();
        EXPECT_EQ(results + " | " + g_trace, f.want) << f.form;
    }
}

// ---- Refusals ----

// A step that drives one refused dispatch on its actor.
struct Refusal {
    const char* what;
    ProcessStep* step;
    const char* reason;
};

// A table no seat builder bound, and a row of no table.
StateTable<ActorStateEx> g_coffin_table{"Coffin", 4};
using CoffinStates = StateByIndex<&Lift::state, g_coffin_table>;
ActorState g_stray_row = {{0, 0}, {0, 0}};

struct Subject {
    Walker walker;
    Lift lift;
    Bird bird;
};

const Refusal kRefusals[] = {
    {"by-index change past the end", [](void* a) { LiftStates::ChangeState(static_cast<Lift*>(a), 3); },
     "Lift state 3 is past the 3 rows of its state table"},
    {"by-index change far past the end", [](void* a) { LiftStates::ChangeState(static_cast<Lift*>(a), 0xFFFFFFFFu); },
     "Lift state 4294967295 is past the 3 rows of its state table"},
    {"by-index tick of a row with no tick",
     [](void* a) {
         auto* l = static_cast<Lift*>(a);
         l->state = 2;
         LiftStates::TickState(l);
     },
     "Lift state 2 has an empty tick function"},
    {"by-index tick past the end",
     [](void* a) {
         auto* l = static_cast<Lift*>(a);
         l->state = 5;
         LiftStates::TickState(l);
     },
     "Lift state 5 is past the 3 rows of its state table"},
    {"by-index change in a table never bound", [](void* a) { CoffinStates::ChangeState(static_cast<Lift*>(a), 0); },
     "Coffin state 0: its state table was never bound to rows"},
    {"by-row enter of a row outside its table",
     [](void* a) {
         auto* w = static_cast<Walker*>(a);
         w->state = &g_stray_row;
         WalkerStates::EnterState(w);
     },
     "Walker state (a row outside its table) has an empty enter function"},
    {"by-row tick with no current row", [](void* a) { WalkerStates::TickState(static_cast<Walker*>(a)); },
     "Walker has no current state row to tick"},
    {"by-row enter with no current row", [](void* a) { WalkerStates::EnterState(static_cast<Walker*>(a)); },
     "Walker has no current state row to enter"},
    {"by-row change to no row", [](void* a) { WalkerStates::ChangeState(static_cast<Walker*>(a), nullptr); },
     "Walker has no current state row to enter"},
    {"by-row enter of a row with no enter",
     [](void* a) {
         auto* w = static_cast<Walker*>(a);
         w->state = &g_walker_rows[1];
         WalkerStates::EnterState(w);
     },
     "Walker state 1 has an empty enter function"},
    {"one-function empty row",
     [](void* a) {
         auto* b = static_cast<Bird*>(a);
         b->state = 2;
         BirdStates::RunState(b);
     },
     "Bird state 2 has an empty state function"},
    {"one-function state past the end",
     [](void* a) {
         auto* b = static_cast<Bird*>(a);
         b->state = 4;
         BirdStates::RunState(b);
     },
     "Bird state 4 is past the 4 rows of its state table"},
};

// The record each refusal case steps: a walker for the by-row cases, a lift
// for the by-index ones, a bird for the one-function ones.
void* subject_of(Subject& s, const Refusal& r) {
    const std::string what = r.what;
    if (what.find("by-row") != std::string::npos) return &s.walker;
    if (what.find("by-index") != std::string::npos) return &s.lift;
    return &s.bird;
}

// A good lift stepped between the refused ones: its frame goes on.
void good_lift_step(void* a) {
    auto* l = static_cast<Lift*>(a);
    LiftStates::TickState(l);
}

TEST(ActorStateRefusals, ARefusedDispatchCallsNothingAndQuarantinesOnlyThatActor) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("TEMP", dir.path().c_str());
        fault_hooks_install();
        seat_all();
        Lift good;
        good.class_id = 40;
        for (const Refusal& r : kRefusals) {
            Subject s;
            s.walker.class_id = s.lift.class_id = s.bird.class_id = 41;
            void* actor = subject_of(s, r);
            g_trace.clear();
            std::string text;
            {
                StderrCapture err;
                process_call_guarded(r.step, actor);
                process_call_guarded(good_lift_step, &good);
                text = err.text();
            }
            c.expect(actor_is_quarantined(actor), std::string(r.what) + ": frozen");
            c.contains(text, std::string("  (quarantining actor: ") + r.reason + ")\n", r.what);
            c.contains(text, "[quarantine] actor ", std::string(r.what) + ": the freeze line");
            c.eq(g_trace, std::string("tick0 "), std::string(r.what) + ": only the good lift's tick ran");
            c.expect(!actor_is_quarantined(&good), std::string(r.what) + ": the good lift runs on");
            if (std::string(r.what).find("change past the end") != std::string::npos)
                c.eq(s.lift.state, 0u, std::string(r.what) + ": the index is not stored");
            quarantine_reset();  // the class would latch off at its second fault
        }
    });
}

TEST(ActorStateRefusalsDeathTest, TheFatalSwitchTurnsARefusalIntoAnAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_FAULTS_FATAL", "1");
            seat_all();
            Lift l;
            process_call_guarded([](void* a) { LiftStates::ChangeState(static_cast<Lift*>(a), 3); }, &l);
        },
        ::testing::KilledBySignal(SIGABRT),
        whole_line("  (VORNAX_FAULTS_FATAL: Lift state 3 is past the 3 rows of its state table -> hard abort)\n"));
}

TEST(ActorStateRefusalsDeathTest, AnUnseatedCellStopsTheProgram) {
    static ActorStateEx unseated[1] = {{{0x02170000, 0}, {0x02170004, 0}, 0}};
    static StateTable<ActorStateEx> never_seated{"Squirmet", 1};
    using SquirmetStates = StateByIndex<&Lift::state, never_seated>;
    EXPECT_STATE_FATAL(
        {
            state_table_bind(never_seated, unseated);
            Lift l;
            SquirmetStates::TickState(&l);
        },
        "FATAL: state pair at ");
}

// ---- The enemy death states ----

int g_list_requests;

StateMemberFn g_tick_static[kEnemyDeathStates], g_enter_static[kEnemyDeathStates];
StateMemberFn g_tick_table[kEnemyDeathStates], g_enter_table[kEnemyDeathStates];
StateSeatAddressRecord g_tick_records[kEnemyDeathStates], g_enter_records[kEnemyDeathStates];

struct Enemy : ActorHead {
    s32 Die() { return 1; }
    s32 Fall() { return 2; }
};

constexpr u32 tick_word(u32 s) { return 0x02180000 + 8 * s; }
constexpr u32 enter_word(u32 s) { return 0x02180004 + 8 * s; }

// Fills the four cells of every state with the cartridge's words; states 1
// and 5 already seated (a seat that ran earlier in the process).
EnemyDeathStateLists death_lists() {
    for (u32 s = 0; s < kEnemyDeathStates; ++s) {
        g_tick_records[s] = {&g_tick_static[s], tick_word(s), state_method<&Enemy::Die>};
        g_enter_records[s] = {&g_enter_static[s], enter_word(s), state_method<&Enemy::Fall>};
        const bool seated = s == 1 || s == 5;
        const u32 t = seated ? word_of(state_method<&Enemy::Die>) : tick_word(s);
        const u32 e = seated ? word_of(state_method<&Enemy::Fall>) : enter_word(s);
        g_tick_static[s] = g_tick_table[s] = {t, 0};
        g_enter_static[s] = g_enter_table[s] = {e, 0};
    }
    return {g_tick_records, g_enter_records, g_tick_table, g_enter_table};
}

TEST(EnemyDeathStateSeat, SeatsTheCartridgesCellsAndLeavesSeatedOnes) {
    const EnemyDeathStateLists lists = death_lists();
    enemy_death_state_seat(lists);
    enemy_death_state_seat(lists);  // may run again over its own work
    for (u32 s = 0; s < kEnemyDeathStates; ++s) {
        for (const StateMemberFn* cell : {&g_tick_static[s], &g_tick_table[s]})
            EXPECT_EQ(cell->function, word_of(state_method<&Enemy::Die>)) << "tick side of state " << s;
        for (const StateMemberFn* cell : {&g_enter_static[s], &g_enter_table[s]})
            EXPECT_EQ(cell->function, word_of(state_method<&Enemy::Fall>)) << "enter side of state " << s;
    }
}

struct DeathFault {
    StateMemberFn* (*cell)();
    StateMemberFn value;
    const char* line;
};
const DeathFault kDeathFaults[] = {
    {[] { return &g_tick_static[0]; }, {0x02189999, 0},
     "FATAL: Enemy death state 0 (static): the mount holds 02189999/0, the ROM's own table says 02180000/0 -- WRONG "
     "BYTES\n"},
    {[] { return &g_tick_table[2]; }, {tick_word(2), 4},
     "FATAL: Enemy death state 2 (table): the mount holds 02180010/4, the ROM's own table says 02180010/0 -- WRONG "
     "BYTES\n"},
    {[] { return &g_enter_static[7]; }, {0, 0},
     "FATAL: Enemy death state 7 (enter static): the mount holds 00000000/0, the ROM's own table says 0218003c/0 -- "
     "WRONG BYTES\n"},
    {[] { return &g_enter_table[3]; }, {enter_word(3) + 4, 0},
     "FATAL: Enemy death state 3 (enter table): the mount holds 02180020/0, the ROM's own table says 0218001c/0 -- "
     "WRONG BYTES\n"},
    // A seated cell whose adjustment is not 0 is not taken as seated.
    {[] { return &g_enter_table[5]; }, {0, 1}, nullptr},
};

TEST(EnemyDeathStateSeatDeathTest, AnyOtherCellAbortsWithItsStateAndLabel) {
    for (const DeathFault& f : kDeathFaults) {
        const std::string line =
            f.line ? f.line
                   : "FATAL: Enemy death state 5 (enter table): the mount holds " +
                         [] {
                             char b[16];
                             std::snprintf(b, sizeof b, "%08x", word_of(state_method<&Enemy::Fall>));
                             return std::string(b);
                         }() +
                         "/1, the ROM's own table says 0218002c/0 -- WRONG BYTES\n";
        SCOPED_TRACE(line);
        EXPECT_STATE_FATAL(
            {
                const EnemyDeathStateLists lists = death_lists();
                StateMemberFn* cell = f.cell();
                *cell = f.value;
                if (!f.line) cell->function = word_of(state_method<&Enemy::Fall>);
                enemy_death_state_seat(lists);
            },
            line);
    }
}

// The enemy base's tables as the game data gives them: every cell holds the
// cartridge's word.
struct DeathTables {
    StateMemberFn enter[kEnemyDeathStates], tick[kEnemyDeathStates];
    StateMemberFn enter_sources[kEnemyDeathStates], tick_sources[kEnemyDeathStates];
    u32 enter_rom[kEnemyDeathStates], tick_rom[kEnemyDeathStates];
    TestGameData data;
    DeathTables() {
        for (u32 s = 0; s < kEnemyDeathStates; ++s) {
            tick_rom[s] = tick_word(s);
            enter_rom[s] = enter_word(s);
            tick[s] = tick_sources[s] = {tick_rom[s], 0};
            enter[s] = enter_sources[s] = {enter_rom[s], 0};
        }
        data.bind("enemy.death.enter_table", enter)
            .bind("enemy.death.tick_table", tick)
            .bind("enemy.death.enter_sources", enter_sources)
            .bind("enemy.death.tick_sources", tick_sources)
            .bind("enemy.death.enter_routines", enter_rom)
            .bind("enemy.death.tick_routines", tick_rom);
    }
};

TEST(EnemyDeathStateSeat, TheCheckRunsOncePerProcess) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DeathTables& t = *low_new<DeathTables>();
        CheckEnemyDeathStates();
        c.eq(g_list_requests, 1, "the first check asks for the lists");
        const u32 host_tick1 = p32_narrow(reinterpret_cast<const void*>(enemy_death_host_entry(true, 1)));
        c.eq_hex(t.tick[0].function, host_tick1, "state 0's tick cell is seated");
        c.eq_hex(t.tick_sources[0].function, host_tick1, "and its static source");
        t.tick[0] = {0x0DEAD000, 3};  // no longer what any seat accepts
        CheckEnemyDeathStates();
        c.eq(g_list_requests, 1, "a later check returns at once");
        c.eq(t.tick[0].function, 0x0DEAD000u, "and writes nothing");
    });
}

TEST(EnemyDeathStateSeat, WithoutTheEnemyBasesListsItSaysSoOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        CheckEnemyDeathStates();
        CheckEnemyDeathStates();
        const std::string text = err.text();
        const std::string line =
            "[seat] the enemy base gives no death-state lists: its death states were not checked, and none was "
            "seated\n";
        c.eq(text, line, "one line");
    });
}

}  // namespace actor_state_ex_test

// The enemy base's lists, counted on their way from its own body.
extern "C" const EnemyDeathStateLists* REAL_enemy_death_state_lists();
extern "C" const EnemyDeathStateLists* WRAP_enemy_death_state_lists() {
    ++actor_state_ex_test::g_list_requests;
    return REAL_enemy_death_state_lists();
}
