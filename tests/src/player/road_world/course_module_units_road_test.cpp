// The later courses' module units in the program: the demo course's start-up,
// in a test program linked as vornax_synthetic is, runs every unit's seat
// builder in its registration pass (the demo cartridge gives each class's
// profile record): the once blocks make their file references, the eel's
// seat proves its ten cells against the cartridge's words and seats them, the
// penguin's and the rock's seats write theirs. And the program itself, run on
// the demo course with VORNAX_SEAT5_LOG set, appends the state census's one
// exit line and reaches no trap.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "hal/cartridge/load_file.h"
#include "hosting/init/init_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/courses/haunted_chair.h"
#include "src/actors/courses/lava_course.h"
#include "src/actors/courses/pirate_bay.h"
#include "src/actors/courses/pyramid_interior.h"
#include "src/actors/courses/snow_slide.h"
#include "src/files/shared_file.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

// Counts how often the exit chain names this file reference. Callers want exactly 1: 0 means it
// was not registered for release, 2 means it was registered twice.
int on_chain(const SharedFilePtr* f) {
    // The guard ends the walk after 100000 nodes, so a chain that loops back on itself gives a
    // wrong count and a failed check instead of a hang.
    int n = 0, guard = 0;
    // The chain stores its links as 32-bit values. Each is widened to uintptr_t before it becomes
    // a host pointer, and a zero link ends the walk.
    for (auto* node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{game_dtor_chain_head()});
         node && guard < 100000; node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{node->next}), ++guard)
        n += node->object == static_cast<u32>(reinterpret_cast<std::uintptr_t>(f));
    return n;
}

// Everything is read after the level road has returned but still inside the same process, because
// the once flags, the exit chain and the seated cells exist only in that process's memory.
TEST(CourseModuleUnitsRoad, TheDemoCoursesStartUpSetsEveryUnitUpAndSeatsItsCells) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        const int code = play_demo_level_in_process(dir, 3);
        checks.eq(code, 0, "the level road ends on its frame budget");

        struct Flag {
            const char* unit;
            bool ran;
        };
        // Each row type selects its own UnitModule instance, so each flag tells of one unit and a
        // failure can be named by it.
        const Flag flags[] = {{"ov016", UnitModule<Ov016Row>::ran()},
                              {"ov017", UnitModule<daObjKsWater_c_row>::ran()},
                              {"ov019", UnitModule<RacingPenguin_row>::ran()},
                              {"ov022", UnitModule<Ov022Row>::ran()},
                              {"ov025", UnitModule<Ov025bRow>::ran()},
                              {"haunted chair", UnitModule<HauntedChair_row>::ran()}};
        for (const Flag& f : flags) checks.expect(f.ran, std::string(f.unit) + "'s once block ran");
        struct Ref {
            const char* unit;
            SharedFilePtr* ref;
        };
        // References are asked for by file number within a unit, so one unit can appear twice, as
        // ov016 does with 949 and 1606.
        const Ref refs[] = {{"ov016 949", UnitModule<Ov016Row>::file_of(949)},
                            {"ov016 1606", UnitModule<Ov016Row>::file_of(1606)},
                            {"ov017 1674", UnitModule<daObjKsWater_c_row>::file_of(1674)},
                            {"ov019 1032", UnitModule<RacingPenguin_row>::file_of(1032)},
                            {"ov022 1532", UnitModule<Ov022Row>::file_of(1532)},
                            {"ov025 733", UnitModule<Ov025bRow>::file_of(733)},
                            {"chair 720", UnitModule<HauntedChair_row>::file_of(720)}};
        // The null test comes first: a reference that was not made fails here without being
        // searched for on the chain.
        for (const Ref& r : refs) checks.expect(r.ref && on_chain(r.ref) == 1, std::string(r.unit) + " is released at exit");

        // The eel's cells: proved, then seated.
        const DataTable<ActorState> eel = data_table<ActorState>("slitheron.states");
        // The words are the cartridge's values, one per cell, while an eel row holds two cells.
        // That is why the two tables are checked against different counts below.
        const DataTable<const u32> words = data_table<const u32>("slitheron.state_words");
        checks.expect(eel.count == kSlitheronStates && words.count == kSlitheronStateCells,
                      "the synthetic set binds the eel's rows and words");
        // The count check above records a failure without leaving the lambda, so unbound tables
        // are kept out of the loop here.
        if (eel && words)
            for (u32 i = 0; i < kSlitheronStateCells; ++i) {
                // Words run init, main, init, main through the rows: i = 4 is row 2's init and i =
                // 5 is row 2's main.
                const StateMemberFn& c = i % 2 ? eel.rows[i / 2].main : eel.rows[i / 2].init;
                // A nonzero word shows there was something to prove against. The cell must then
                // differ from that word and be recognised as a host entry, since differing alone
                // would also let a zero or stray value pass.
                checks.expect(words.rows[i] != 0 && c.function != words.rows[i] && state_word_is_host_entry(c.function),
                              "eel cell " + std::to_string(i) + " holds its host entry");
                // A cell is a function together with an adjustment, so seating the right function
                // is not enough: the second half must stay 0 as well.
                checks.eq(c.adjustment, 0, "eel cell " + std::to_string(i) + " keeps adjustment 0");
            }
        // The penguin's and the rock's cells: written.
        struct Written {
            const char* key;
            DataTable<ActorState> rows;
        };
        // These two tables have no cartridge words to compare with, so the test looks only at what
        // was written into them.
        const Written written[] = {{"racing_penguin.states", data_table<ActorState>("racing_penguin.states")},
                                   {"volcano_fire.states", data_table<ActorState>("volcano_fire.states")}};
        for (const auto& [key, rows] : written) {
            // Without this check an empty table would pass, as the loop below would then run no
            // checks.
            checks.expect(rows.count > 0, std::string("the synthetic set binds ") + key);
            for (u32 r = 0; r < rows.count; ++r)
                for (const StateMemberFn* c : {&rows.rows[r].init, &rows.rows[r].main})
                    checks.expect(state_word_is_host_entry(c->function) && c->adjustment == 0,
                                  std::string(key) + " row " + std::to_string(r) + " holds host entries");
        }
    });
}

// Here the program runs as a separate run, and the test sees only its exit, its error output and
// the log file it leaves behind.
TEST(CourseModuleUnitsRoad, TheDemoCourseWithTheCensusLogAppendsOneExitLineAndReachesNoTrap) {
    // The log gets a new folder of its own, so no line from an earlier run can be counted with
    // this one's.
    TempDir logs;
    const std::string log = logs.file("seat5.log");
    const VornaxRun run = run_demo_course(300, {{"VORNAX_SEAT5_LOG", log}}, 240);
    // The run must have reached its normal end before the log is judged, since the line is written
    // at exit.
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_EQ(run.err.find("UNHOSTED"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;
    // If the program wrote no log, the stream fails to open, the text stays empty and the line
    // count below fails with 0.
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // One newline means one complete line: a second append or a line without its ending would both
    // change the count.
    EXPECT_EQ(occurrences(text, "\n"), 1) << text;
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(text.rfind("[seat5] scene=", 0), 0u) << text;
    // The leading space and the closing equals sign pin the whole counter name, and level=1
    // directly before it fixes the order of the fields.
    EXPECT_NE(text.find(" level=1 slitheron_d8c_main_021119ec="), std::string::npos) << text;
    EXPECT_NE(text.find(" mirrorgarro_tick_02111288="), std::string::npos) << text;
    // Each field contributes one equals sign, so 2 + 14 = 16. A counter added to or dropped from
    // the line changes this sum.
    EXPECT_EQ(occurrences(text, "="), 16) << "scene, level and the fourteen counters: " << text;
}

}  // namespace
