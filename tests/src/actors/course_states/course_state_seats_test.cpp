// The state tables of the water bomb, the crate, the dinosaur egg, the sound
// object and the exclamation switch seated over the image's rows that a build's tables give (this
// program gives synthetic ones under the game data's keys): each
// cell proved against its cartridge word, then the class running through the
// image's rows; a wrong cell stops the program with the class's own line. The
// overlays' mounts of the cannon's and the iron ball's rows get their host
// entries; what a player and a star tell a sound object and a one-up logo.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "diag/faults/fault_hooks.h"
#include "hosting/actors/quarantine.h"
#include "hosting/p32.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/states/state_services.h"
#include "hosting/states/state_tables.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/crate.h"
#include "src/actors/common/path_lift.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/actors/common/exclamation_switch.h"
#include "src/actors/common/power_flower.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/sign_post.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/common/sound_object.h"
#include "src/actors/common/star_services.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/actors/common/water_bomb.h"
#include "src/player/player_services.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/run_vornax.h"

namespace {

// The image's copies of the tables, as the module's static initialisers leave
// them: each cell the cartridge's word (synthetic console addresses here).
StateMemberFn g_water[kWaterBombStates];
// An ActorState row holds two cells, init and main, so these tables have twice as many cells as
// rows; the plain StateMemberFn tables have one cell per entry.
ActorState g_crate[kCrateStates];
ActorState g_egg[4];
StateMemberFn g_cues[kSoundObjectCells];
ActorState g_switch[5];
// What the seats compare the cells with: one word per cell, in flat order, so row r of an
// ActorState table has its init word at 2r and its main word at 2r + 1.
u32 g_water_rom[kWaterBombStates], g_crate_rom[2 * kCrateStates], g_egg_rom[8], g_cue_rom[kSoundObjectCells],
    g_switch_rom[10];

// Gives every cell a word of its own that can be read back from a message: each table starts
// 0x1000 after the one before, and cells lie 4 bytes apart. Table 2, cell 13 is 0x02110000 +
// 0x2000 + 0x34 = 0x02112034, the word the crate's wrong-cell case expects. Changing this formula
// changes the lines in kWrong.
u32 rom_word(u32 table, u32 cell) { return 0x02110000u + table * 0x1000u + cell * 4u; }

// Writes each cell and its expected word in the same assignment, so the two agree until a test
// spoils one of them. Running it again also replaces whatever a seat or an earlier spoil left in
// the cells, and sets the adjustments back to 0.
void fill_image() {
    for (u32 i = 0; i < kWaterBombStates; ++i) g_water[i] = {g_water_rom[i] = rom_word(1, i), 0};
    for (u32 i = 0; i < 2 * kCrateStates; ++i) {
        // Even indices are the init cells and odd ones the main cells: i = 13 is row 6's main.
        StateMemberFn& cell = i % 2 ? g_crate[i / 2].main : g_crate[i / 2].init;
        cell = {g_crate_rom[i] = rom_word(2, i), 0};
    }
    for (u32 i = 0; i < 8; ++i) {
        StateMemberFn& cell = i % 2 ? g_egg[i / 2].main : g_egg[i / 2].init;
        cell = {g_egg_rom[i] = rom_word(3, i), 0};
    }
    for (u32 i = 0; i < kSoundObjectCells; ++i) g_cues[i] = {g_cue_rom[i] = rom_word(4, i), 0};
    for (u32 i = 0; i < 10; ++i) {
        StateMemberFn& cell = i % 2 ? g_switch[i / 2].main : g_switch[i / 2].init;
        cell = {g_switch_rom[i] = rom_word(5, i), 0};
    }
}

// The water bomb's, the sound object's, the crate's and the egg's cells and
// words are the game data's, bound for the whole program (each seat runs once).
struct Filled {
    // The arrays are bound in place, not as a snapshot: the death cases change a cell after this
    // constructor has run and expect the seat to see the change. Being a global, it is filled
    // before the first test starts.
    TestGameData data;
    Filled() {
        fill_image();
        data.bind("water_bomb.state_cells", g_water)
            .bind("water_bomb.state_rom_words", g_water_rom)
            .bind("sound_object.cells", g_cues)
            .bind("sound_object.cell_rom_words", g_cue_rom)
            .bind("crate.states", g_crate)
            .bind("crate.state_words", g_crate_rom)
            .bind("egg.states", g_egg)
            .bind("egg.state_words", g_egg_rom)
            .bind("exclamation_switch.states", g_switch)
            .bind("exclamation_switch.state_words", g_switch_rom);
    }
} g_filled;

// A thunk that counts its calls and the object it was given.
int g_calls;
void* g_receiver;
// Has the shape of a state routine, so its address can be put into any of the tables. The 1 it
// returns is what the sound object's case expects back from RunCell.
s32 counting(void* self) {
    ++g_calls;
    g_receiver = self;
    return 1;
}
// A cell keeps its routine as a 32-bit word, so a host function's address has to be narrowed
// before it can be stored in one.
u32 word_of(StateEntry* e) { return p32_narrow(reinterpret_cast<const void*>(e)); }

// Zeroed game objects of the classes' sizes, with their actor ids.
template <class T> T* zeroed(std::vector<std::uint64_t>& store, u16 profile) {
    // Storage in 64-bit units gives the object 8-byte alignment, and the extra unit covers a size
    // that is not a multiple of 8: 20 bytes take 3 units, 24 bytes. No constructor runs, so all
    // fields but the profile id are zero. A second call with the same store overwrites the first
    // object, so two objects needed at once need two stores.
    store.assign(sizeof(T) / 8 + 1, 0);
    T* t = reinterpret_cast<T*>(store.data());
    t->profileId = profile;
    return t;
}


// Lets one loop check tables of both layouts: `cell` maps a flat index to a cell, and `cells`
// counts cells, not rows.
struct SeatCase {
    const char* name;
    void (*seat)();
    StateMemberFn* (*cell)(u32 i);
    u32 cells;
    // Pairs of cells that name one routine (the same host entry).
    std::vector<std::pair<u32, u32>> same;
};

StateMemberFn* water_cell(u32 i) { return &g_water[i]; }
// The same flat order as fill_image, which is how the pairs in kSeats are numbered: 5 and 7 are
// the main cells of rows 2 and 3.
StateMemberFn* crate_cell(u32 i) { return i % 2 ? &g_crate[i / 2].main : &g_crate[i / 2].init; }
StateMemberFn* egg_cell(u32 i) { return i % 2 ? &g_egg[i / 2].main : &g_egg[i / 2].init; }
StateMemberFn* cue_cell(u32 i) { return &g_cues[i]; }
StateMemberFn* switch_cell(u32 i) { return i % 2 ? &g_switch[i / 2].main : &g_switch[i / 2].init; }

// A pair of cells that comes to share a routine must be listed here, since the first test fails on
// any sharing that is not listed, and equally on a listed pair that differs.
const SeatCase kSeats[] = {
    {"water bomb", &unit_state_seat<WaterBomb_row::states>, &water_cell, kWaterBombStates, {}},
    // Rows 2 and 3 (thrown, set down) share the flight tick.
    {"crate", &unit_state_seat<Crate_row::states>, &crate_cell, 2 * kCrateStates, {{5, 7}}},
    {"egg", &unit_state_seat<DinnetEggStates>, &egg_cell, 8, {}},
    // Cells 3, 5 and 6 are the one duck.
    {"sound object", &unit_state_seat<daSoundObj_c_row::states>, &cue_cell, kSoundObjectCells, {{3, 5}, {3, 6}, {5, 6}}},
    {"exclamation switch", &unit_state_seat<ExclamationSwitch_row::states>, &switch_cell, 10, {}},
};

}  // namespace

// Seats each table and then looks at the cells themselves: each must have changed from its
// synthetic cartridge word to a host entry, with the adjustment still 0.
TEST(CourseStateSeats, EveryCellProvedAndGivenItsHostEntry) {
    for (const SeatCase& c : kSeats) {
        SCOPED_TRACE(c.name);
        c.seat();
        for (u32 i = 0; i < c.cells; ++i) {
            const StateMemberFn& cell = *c.cell(i);
            EXPECT_TRUE(state_word_is_host_entry(cell.function)) << "cell " << i << " holds " << std::hex << cell.function;
            EXPECT_EQ(cell.adjustment, 0);
        }
        for (auto [a, b] : c.same) EXPECT_EQ(c.cell(a)->function, c.cell(b)->function) << a << " and " << b;
        // Every other pair of cells names routines of their own.
        for (u32 a = 0; a < c.cells; ++a)
            for (u32 b = a + 1; b < c.cells; ++b) {
                bool shared = false;
                // A listed pair counts in either order, though a is always the smaller index here.
                for (auto [x, y] : c.same) shared |= (x == a && y == b) || (x == b && y == a);
                if (!shared) EXPECT_NE(c.cell(a)->function, c.cell(b)->function) << a << " and " << b;
            }
        // A second seat changes nothing.
        const u32 first = c.cell(0)->function;
        // The cells now hold host entries instead of cartridge words, so a seat that compared them
        // again would find a mismatch and stop the program. Getting past this call, with cell 0
        // unchanged, shows that the repeat is harmless.
        c.seat();
        EXPECT_EQ(c.cell(0)->function, first);
    }
}

// Once seated, the classes run their states through the image's rows: a cell
// pointed elsewhere afterwards is what runs.
TEST(CourseStateSeats, TheClassesRunThroughTheImageRows) {
    // Seating comes before any cell is redirected, because a first seat would take the address of
    // `counting` for a wrong word. If an earlier test has seated the tables already, these calls
    // change nothing.
    for (const SeatCase& c : kSeats) c.seat();
    std::vector<std::uint64_t> store;
    // `run` builds its object in the store it is given, drives the class once and returns the
    // object, so that the loop can check that the routine received that very object.
    struct RunCase {
        const char* name;
        StateMemberFn* cell;
        void* (*run)(std::vector<std::uint64_t>&);
    };
    const RunCase runs[] = {
        {"the crate's enter of row 4", &g_crate[4].init,
         [](std::vector<std::uint64_t>& s) -> void* {
             Crate* c = zeroed<Crate>(s, kProfileCrate);
             // ChangeState has to store the new index and run the row's init cell once; the
             // counted cell is row 4's, so kCrateHop must be 4.
             Crate_row::states::ChangeState(c, kCrateHop);
             EXPECT_EQ(c->stateIndex, kCrateHop);
             return c;
         }},
        {"the crate's tick of row 4", &g_crate[4].main,
         [](std::vector<std::uint64_t>& s) -> void* {
             Crate* c = zeroed<Crate>(s, kProfileCrate);
             // The index is written directly because ChangeState would also run the row's enter
             // routine, which here is the class's own and not the counting one.
             c->stateIndex = kCrateHop;
             Crate_row::states::TickState(c);
             return c;
         }},
        {"the egg's enter of row 2", &g_egg[2].init,
         [](std::vector<std::uint64_t>& s) -> void* {
             DinnetEgg* e = zeroed<DinnetEgg>(s, 9);
             DinnetEggStates::ChangeState(e, kEggHeldInPlace);
             EXPECT_EQ(e->stateIndex, u32(kEggHeldInPlace));
             return e;
         }},
        {"the egg's tick of row 3", &g_egg[3].main,
         [](std::vector<std::uint64_t>& s) -> void* {
             DinnetEgg* e = zeroed<DinnetEgg>(s, 9);
             e->stateIndex = kEggDropped;
             DinnetEggStates::TickState(e);
             return e;
         }},
        {"the sound object's cell 4", &g_cues[4],
         [](std::vector<std::uint64_t>& s) -> void* {
             daSoundObj_c* o = zeroed<daSoundObj_c>(s, kProfileSoundObject);
             // The sound object's cells are called by number, without a state index, and the
             // routine's result comes back to the caller.
             EXPECT_EQ(o->RunCell(4), 1u);
             return o;
         }},
        {"the switch's enter of row 2", &g_switch[kSwitchDown].init,
         [](std::vector<std::uint64_t>& s) -> void* {
             ExclamationSwitch* w = zeroed<ExclamationSwitch>(s, kProfileExclamationSwitch);
             ExclamationSwitch_row::states::ChangeState(w, kSwitchDown);
             EXPECT_EQ(w->stateIndex, kSwitchDown);
             return w;
         }},
        {"the switch's tick of row 4", &g_switch[kSwitchTimedOut].main,
         [](std::vector<std::uint64_t>& s) -> void* {
             ExclamationSwitch* w = zeroed<ExclamationSwitch>(s, kProfileExclamationSwitch);
             w->stateIndex = kSwitchTimedOut;
             ExclamationSwitch_row::states::TickState(w);
             return w;
         }},
        {"the water bomb's dropper", &g_water[kWaterStateDropper],
         [](std::vector<std::uint64_t>& s) -> void* {
             WaterBomb* b = zeroed<WaterBomb>(s, kProfileWaterBomb);
             // Nothing sets a state here: a zeroed bomb has stateIndex 0, and Behavior is expected
             // to pick the dropper's cell for it.
             b->Behavior();
             return b;
         }},
    };
    for (const RunCase& r : runs) {
        SCOPED_TRACE(r.name);
        // The tables are shared by all the tests in the process, so the host entry is put back
        // after each case. The checks in between are EXPECTs, which do not return on failure, so
        // the restoring line is still reached.
        const StateMemberFn saved = *r.cell;
        r.cell->function = word_of(&counting);
        g_calls = 0;
        g_receiver = nullptr;
        void* object = r.run(store);
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(g_receiver, object);
        *r.cell = saved;
    }
}

// A state past a class's table runs nothing: the actor is frozen with the
// toolkit's line, whichever class it is and whether it enters or ticks.
TEST(CourseStateSeats, AStatePastTheTableQuarantinesTheActor) {
    // The fault hooks and the changed TEMP affect the whole process, so the cases run in one of
    // their own and report through `c`.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("TEMP", dir.path().c_str());
        fault_hooks_install();
        for (const SeatCase& s : kSeats) s.seat();
        // These classes have cases below but no entry in kSeats, so they are seated one by one.
        unit_state_seat<QuestionBlock_row::states>();
        unit_state_seat<PowerFlower_row::states>();
        unit_state_seat<SignPost_row::states>();
        unit_state_seat<Coin_row::states>();
        unit_state_seat<TarrakShell_row::states>();
        unit_state_seat<dPathLiftActor_c_row::states>();
        // `step` makes the bad call on a zeroed actor of the given profile, and `reason` is the
        // text expected between the parentheses of the quarantine line. The first row past a table
        // has the index equal to its row count, so a table of 7 rows is tested with 7. The shell's
        // line names no number, because a zeroed shell has no current row at all.
        struct PastCase {
            const char* name;
            u16 profile;
            ProcessStep* step;
            const char* reason;
        };
        const PastCase cases[] = {
            {"the crate's change to row 7", kProfileCrate,
             [](void* a) { Crate_row::states::ChangeState(static_cast<Crate*>(a), kCrateStates); },
             "Crate state 7 is past the 7 rows of its state table"},
            {"the crate's tick of a negative row", kProfileCrate,
             [](void* a) {
                 // The index is reported as unsigned, so -1 appears as 4294967295 and counts as
                 // past the end like any other index that is too large.
                 static_cast<Crate*>(a)->stateIndex = -1;
                 Crate_row::states::TickState(static_cast<Crate*>(a));
             },
             "Crate state 4294967295 is past the 7 rows of its state table"},
            {"the switch's change to row 5", kProfileExclamationSwitch,
             [](void* a) { ExclamationSwitch_row::states::ChangeState(static_cast<ExclamationSwitch*>(a), 5); },
             "ExclamationSwitch state 5 is past the 5 rows of its state table"},
            {"the switch's tick of row 9", kProfileExclamationSwitch,
             [](void* a) {
                 static_cast<ExclamationSwitch*>(a)->stateIndex = 9;
                 ExclamationSwitch_row::states::TickState(static_cast<ExclamationSwitch*>(a));
             },
             "ExclamationSwitch state 9 is past the 5 rows of its state table"},
            {"the egg's change to row 4", 9,
             [](void* a) { DinnetEggStates::ChangeState(static_cast<DinnetEgg*>(a), 4); },
             "DinnetEgg state 4 is past the 4 rows of its state table"},
            {"the water bomb's state 3", kProfileWaterBomb,
             [](void* a) {
                 static_cast<WaterBomb*>(a)->stateIndex = 3;
                 WaterBomb_row::states::RunState(static_cast<WaterBomb*>(a));
             },
             "WaterBomb state 3 is past the 3 rows of its state table"},
            {"the question block's change to row 3", 20,
             [](void* a) { QuestionBlock_row::states::ChangeState(static_cast<QuestionBlock*>(a), 3); },
             "QuestionBlock state 3 is past the 3 rows of its state table"},
            {"the power flower's tick of row 3", kProfilePowerFlower,
             [](void* a) {
                 static_cast<PowerFlower*>(a)->stateIndex = 3;
                 PowerFlower_row::states::TickState(static_cast<PowerFlower*>(a));
             },
             "PowerFlower state 3 is past the 3 rows of its state table"},
            {"the sign post's change to row 5", kProfileSignPost,
             [](void* a) { SignPost_row::states::ChangeState(static_cast<SignPost*>(a), 5); },
             "SignPost state 5 is past the 5 rows of its state table"},
            {"a coin of kind 9", kProfileYellowCoin,
             [](void* a) {
                 // The coin selects its row by `kind`, not by a state index; with 9 rows the last
                 // valid kind is 8.
                 static_cast<Coin*>(a)->kind = 9;
                 Coin_row::states::RunState(static_cast<Coin*>(a));
             },
             "Coin state 9 is past the 9 rows of its state table"},
            {"the cap's record 9", kCapProfile,
             [](void* a) { static_cast<daObjPelloCap_c*>(a)->Enter(9); },
             "daObjPelloCap_c state 9 is past the 9 rows of its state table"},
            {"the path lift's change to row 3", kProfilePathLift,
             [](void* a) { dPathLiftActor_c_row::states::ChangeState(static_cast<dPathLiftActor_c*>(a), 3); },
             "dPathLiftActor_c state 3 is past the 3 rows of its state table"},
            {"a shell's tick with no current row", kProfileTarrakShell,
             [](void* a) { TarrakShell_row::states::TickState(static_cast<TarrakShell*>(a)); },
             "TarrakShell has no current state row to tick"},
        };
        for (const PastCase& p : cases) {
            // One zeroed block of 4096 bytes serves every class in the list, so a class added here
            // must fit in it. Each case gets a new block, and only the profile id is set before
            // the step runs.
            std::vector<std::uint64_t> store(4096 / 8, 0);
            auto* actor = reinterpret_cast<dActor_c*>(store.data());
            actor->profileId = p.profile;
            g_calls = 0;
            std::string text;
            {
                // The text is taken while the capture is still alive, and the inner block ends the
                // capture before the checks below report anything.
                StderrCapture err;
                // The bad call must go through the guard: the expected outcome is a frozen actor
                // and a process that carries on to the next case.
                process_call_guarded(p.step, actor);
                text = err.text();
            }
            c.expect(actor_is_quarantined(actor), std::string(p.name) + ": frozen");
            c.contains(text, std::string("  (quarantining actor: ") + p.reason + ")\n", p.name);
            // The next case's block may be given the same address, and a mark left from this case
            // could then pass for its own.
            quarantine_reset();
        }
    });
}

// A cell that is not the cartridge's stops the program with the class's line.
namespace {
// `line` is a regular expression that EXPECT_DEATH searches for in the child's error output, which
// is why the parentheses in the egg word's line are escaped.
struct WrongCase {
    const char* name;
    void (*spoil)();
    void (*seat)();
    const char* line;
};
// The classes number their cells differently in these lines. The crate and the switch report the
// flat index, so row 6's tick is 13 and row 3's tick is 7, while the egg reports the row with
// enter or main. The expected words follow rom_word: the switch's cell 7 is 0x02110000 + 0x5000 +
// 0x1c = 0x0211501c. The egg's table is also checked through actor_egg_record_check, which has its
// own wording.
const WrongCase kWrong[] = {
    {"water bomb word", [] { g_water[2].function = 0x02123456; }, &unit_state_seat<WaterBomb_row::states>,
     "FATAL: WaterBomb state 2: the mount holds 02123456/0, the ROM's own table says 02111008/0 -- WRONG BYTES"},
    {"water bomb adjustment", [] { g_water[0].adjustment = 4; }, &unit_state_seat<WaterBomb_row::states>,
     "FATAL: WaterBomb state 0: the mount holds 02111000/4, the ROM's own table says 02111000/0 -- WRONG BYTES"},
    {"crate tick of row 6", [] { g_crate[6].main.function = 0x0200AAAA; }, &unit_state_seat<Crate_row::states>,
     "FATAL: Crate state 13: the mount holds 0200aaaa/0, the ROM's own table says 02112034/0 -- WRONG BYTES"},
    {"egg adjustment", [] { g_egg[1].init.adjustment = -8; }, &unit_state_seat<DinnetEggStates>,
     "FATAL: DinnetEgg state 1 enter: adjustment word is -8, the ROM's own table says 0 -- that is the VIRTUAL arm "
     "and no measurement covers it"},
    {"egg record check of the overlays", [] { g_egg[2].main.adjustment = 2; }, &actor_egg_record_check,
     "FATAL: DinnetEgg state 2 main: adjustment word is 2, the ROM's own table says 0"},
    {"egg word", [] { g_egg[3].main.function = 0x02000010; }, &unit_state_seat<DinnetEggStates>,
     "FATAL: DinnetEgg state 3 main: the table holds 0x02000010, the ROM's own source pair says 0x0211301c -- WRONG "
     "BYTES \\(has __sinit_ov002_02107118 run\\?\\)"},
    {"sound object cell", [] { g_cues[6].function = 0x02000000; }, &unit_state_seat<daSoundObj_c_row::states>,
     "FATAL: SoundObject cell 6: the sinit left 02000000/0, the ROM's own records say 02114018/0 -- WRONG BYTES"},
    {"switch tick of row 3", [] { g_switch[3].main.function = 0x0200BBBB; }, &unit_state_seat<ExclamationSwitch_row::states>,
     "FATAL: ExclamationSwitch state record 7: the sinit left 0200bbbb/0, the ROM's own table says 0211501c/0 -- WRONG "
     "BYTES"},
    {"switch adjustment", [] { g_switch[0].init.adjustment = 1; }, &unit_state_seat<ExclamationSwitch_row::states>,
     "FATAL: ExclamationSwitch state record 0: the sinit left 02115000/1, the ROM's own table says 02115000/0 -- WRONG "
     "BYTES"},
};
}  // namespace

// GoogleTest runs suites whose names end in DeathTest before the others, so the tests above have
// not yet seated the tables in this process.
TEST(CourseStateSeatsDeathTest, AWrongCellStopsTheProgramWithItsLine) {
    // In this style the child starts the test program anew and runs only this test up to the
    // statement under check. Its tables are therefore unseated; a child that inherited tables
    // already seated would skip the comparison and not die.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const WrongCase& w : kWrong) {
        SCOPED_TRACE(w.name);
        // The statement runs in the child alone, so the parent's tables keep their cells. Filling
        // first leaves the spoiled cell as the only difference, and the spoiling must come before
        // the seat that is to find it.
        EXPECT_DEATH(
            {
                fill_image();
                w.spoil();
                w.seat();
            },
            w.line);
    }
}

// The mounts of the cannon's four modes and the iron ball's five kinds take
// the classes' own routines; rows past them have none.
TEST(CourseStateSeats, TheOverlayMountsGetTheClassesEntries) {
    // `rows` is both the number of rows that must have an entry and the first row that must have
    // none: the cannon has entries for 0 to 3 and a null for 4.
    struct MountCase {
        StateMountKind kind;
        u32 rows;
        std::vector<std::pair<u32, u32>> same;
    };
    const MountCase cases[] = {
        {StateMountKind::Cannon, 4, {}},
        // The rail ball and the accelerating rail ball share the rail tick.
        {StateMountKind::RollingIronBall, 5, {{2, 4}}},
    };
    for (const MountCase& m : cases) {
        SCOPED_TRACE(static_cast<int>(m.kind));
        for (u32 r = 0; r < m.rows; ++r) EXPECT_NE(state_mount_entry(m.kind, r), nullptr) << r;
        EXPECT_EQ(state_mount_entry(m.kind, m.rows), nullptr);
        for (u32 a = 0; a < m.rows; ++a)
            for (u32 b = a + 1; b < m.rows; ++b) {
                bool shared = false;
                // Only one order is compared, so a pair in `same` must be written with the smaller
                // row first.
                for (auto [x, y] : m.same) shared |= x == a && y == b;
                // Both directions are checked: listed rows must share an entry, and all others
                // must differ, so a row given its neighbour's routine is noticed.
                if (shared) EXPECT_EQ(state_mount_entry(m.kind, a), state_mount_entry(m.kind, b));
                else EXPECT_NE(state_mount_entry(m.kind, a), state_mount_entry(m.kind, b)) << a << " and " << b;
            }
    }
}

// What the player's fanfare and the star tell a sound object, and the player
// a one-up logo it spawned; other actors are left alone.
TEST(CourseStateSeats, SoundObjectAndLogoAreToldByOthers) {
    // Two stores, because the sound object and the logo are both in use until the end of the test.
    std::vector<std::uint64_t> a, b;
    daSoundObj_c* cue = zeroed<daSoundObj_c>(a, kProfileSoundObject);
    cue->duration = 100;
    // Not zero, so that the check after the stop can tell a counter left alone from one that was
    // cleared.
    cue->counter = 3;
    cue->playFlag = 1;
    sound_object_set(cue, 34, 20);
    EXPECT_EQ(cue->music, 34);
    EXPECT_EQ(cue->volumeTarget, 20);
    sound_object_stop(cue);  // the star's jingle: its play byte is cleared
    EXPECT_EQ(cue->playFlag, 0);
    EXPECT_EQ(cue->counter, 3);

    OneUpLogo* logo = zeroed<OneUpLogo>(b, kProfileOneUpLogo);
    // Not zero, so that the start is seen to clear the delay.
    logo->showDelay = 12;
    one_up_logo_start(logo);
    EXPECT_EQ(logo->showDelay, 0);

    // Not a sound object, not a logo: nothing is written.
    cue->profileId = kProfileOneUpLogo;
    // The object is the same as before and only its profile id has changed, so the id alone must
    // decide whether the calls write. The flag is set again because the stop above cleared it; had
    // the calls below written, it would be 0 and the music 1 instead of 34.
    cue->playFlag = 1;
    sound_object_stop(cue);
    sound_object_set(cue, 1, 2);
    EXPECT_EQ(cue->playFlag, 1);
    EXPECT_EQ(cue->music, 34);
    logo->profileId = kProfileSoundObject;
    logo->showDelay = 12;
    // The same check for the logo: under the sound object's id its delay must stay at 12.
    one_up_logo_start(logo);
    EXPECT_EQ(logo->showDelay, 12);
}
