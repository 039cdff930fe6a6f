// The object module's unit and the course-1 object set's second unit in the
// program: linked as vornax_synthetic is (the core, the stand-ins and the
// synthetic set's tables), the demo course's start-up registers the eight
// classes through their profile records and runs the four state checks at
// their start-up places over the synthetic cells; run as the program, the
// demo course's 300 frames reach no trap and none of the units' stand-ins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>

#include "host/startup/startup.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/actors/courses/object_module_unit.h"
#include "src/framework/process_create.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/level_road.h"
#include "tests/support/registered_class.h"
#include "tests/support/run_vornax.h"
#include "tests/support/stand_in_list.h"

namespace {

// Every profile of the eight classes.
constexpr u16 kProfiles[] = {190, 239, 203, 204, 253, 251, 252, 250, 29, 30, 55, 124, 138, 146, 147, 154, 155, 161};

// Checks one table of state cells after start-up against the cartridge's words, pairing cell i
// with word i. The label goes into the failure messages, so each call names its own table.
template <class R> void expect_seated(Checks& checks, const DataTable<R>& cells, const DataTable<const u32>& words,
                                      u32 count, const std::string& what) {
    // Either table may be longer than the count asked for; only the first count entries matter to
    // the check.
    checks.expect(cells.count >= count && words.count >= count, "the synthetic set binds " + what);
    // A failed expectation does not stop the caller, so unbound tables end the helper here, before
    // any row is read.
    if (!cells || !words) return;
    // The second bound keeps the loop inside a cell table that turned out shorter than expected;
    // that shortfall has already been reported above.
    for (u32 i = 0; i < count && i < cells.count; ++i) {
        const StateMemberFn& c = cells.rows[i];
        // A cell equal to its word was left as the cartridge had it, and a zero cell has no
        // function at all. Both fail, as does a nonzero adjustment.
        checks.expect(c.function != words.rows[i] && c.function != 0 && c.adjustment == 0,
                      what + " cell " + std::to_string(i) + " holds its host entry");
    }
}

// The registry, the unit flags and the cells are read after vornax_main has returned, in the same
// process, because they are filled in memory by its start-up.
TEST(CourseUnitsRoad, TheDemoCoursesStartUpRegistersTheEightClassesAndSeatsTheirFourChecksCells) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        place_demo_cartridge(dir);
        // The folder and the environment changed here belong to the whole process. The fresh
        // process keeps them from reaching other tests, and they must be set before vornax_main
        // starts.
        checks.expect(chdir(dir.path().c_str()) == 0, "the run's own folder");
        use_demo_folder_in_process(dir);
        env_set("VORNAX_NO_PLAYLOG", "1");
        env_set("VORNAX_LEVEL", "1");
        env_set("VORNAX_SCENE_FRAMES", "3");
        // With both display variables gone, the run does not depend on a desktop session of the
        // machine it runs on.
        env_unset("DISPLAY");
        env_unset("WAYLAND_DISPLAY");
        // 64ul << 20 is 67,108,864, or 64 MiB. The lambda captures nothing, so it can be passed as
        // a plain function, and its unused argument is the trailing nullptr.
        const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
        checks.eq(code, 0, "the level road ends on its frame budget");

        // Several profiles can belong to one class, so the eighteen ids are looked up one by one,
        // each for its registry row and its profile record.
        for (u16 id : kProfiles) {
            const ActorClassRow* row = registered_row(id);
            const SpawnInfo* record = profile_record(id);
            checks.expect(row && record, "profile " + std::to_string(id) + " is registered by its record");
            // The record keeps its factory as a 32-bit value, so the row's host pointer is
            // narrowed the same way before the two are compared. The test above it keeps a missing
            // row or record from being read.
            if (row && record)
                checks.expect(record->factory.raw == p32_narrow(reinterpret_cast<const void*>(row->factory)),
                              "profile " + std::to_string(id) + "'s record holds its factory");
        }
        // Each row type has its own seated flag. The eight are joined in one expectation, so a
        // failure says that some unit was not seated but not which.
        checks.expect(HostingUnit<Heftrog_row>::is_seated() && HostingUnit<Pilfro_row>::is_seated() &&
                          HostingUnit<Tarrak_row>::is_seated() && HostingUnit<FireFangbloomBig_row>::is_seated() &&
                          HostingUnit<daHjx_c_row>::is_seated() &&
                          HostingUnit<RotatingUpDownPlatformUtm_row>::is_seated() &&
                          HostingUnit<SlidingPlatform_row>::is_seated() && HostingUnit<daGqsBase_c_row>::is_seated(),
                      "the registration pass ran the eight seat builders");

        expect_seated(checks, data_table<StateMemberFn>("heftrog.state_sources"),
                      data_table<const u32>("heftrog.state_source_words"), kHeftrogStateSources, "Heftrog's sources");
        expect_seated(checks, data_table<StateMemberFn>("pilfro.state_template"),
                      data_table<const u32>("pilfro.state_template_words"), kPilfroTemplateCells, "Pilfro's template");
        expect_seated(checks, data_table<StateMemberFn>("fang_bloom.state_statics"),
                      data_table<const u32>("fang_bloom.state_words"), kFangBloomStates, "the fang bloom's statics");
        // The statics and the table are separate sets of cells with the same expected words, so
        // the same word table serves for both.
        expect_seated(checks, data_table<StateMemberFn>("fang_bloom.states"),
                      data_table<const u32>("fang_bloom.state_words"), kFangBloomStates, "the fang bloom's table");
        expect_seated(checks, data_table<StateMemberFn>("knock_down_plank.states"),
                      data_table<const u32>("knock_down_plank.state_words"), kKnockDownPlankCells, "the plank's cells");
        // This is a single bound word and not a table of member functions, so it is read directly
        // instead of through expect_seated.
        const u32* arena = data_binding<u32>("ov062.arena_cell");
        // The cell must hold the stub's own address narrowed to 32 bits. The pointer is tested
        // first because an unbound name has no cell to read.
        checks.expect(arena && *arena == p32_narrow(reinterpret_cast<const void*>(&ov062_arena_base_stub)),
                      "the arena cell holds the host stub");
    });
}

// The class bodies the units' seats reach are the idle slots of the classes
// not built yet (<class>::<slot>, their rows marked unbuilt); nothing else of the units is a
// stand-in, and no slot of theirs traps.
TEST(CourseUnitsRoad, ThreeHundredFramesOfTheDemoCourseReachNoTrapAndOnlyTheClassBodiesLeftToBuild) {
    const VornaxRun run = run_demo_course(300, {{"VORNAX_STAND_INS", "1"}}, 300);
    // Stops the test if the run ended early, since the absence of a message in a cut-off output
    // would prove nothing.
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    for (const char* bad : {"UNHOSTED", "WRONG BYTES", "WRONG RECORD", "[ov062] this build's tables give no", "[ov015] this build's tables give no",
                            "ERROR: AddressSanitizer"})
        EXPECT_EQ(run.err.find(bad), std::string::npos) << bad << "\n" << run.err;
    // The rows come from this test program's own registry and serve to supply the class names; the
    // output searched is that of the program's run.
    for (u16 id : kProfiles) {
        const ActorClassRow* row = registered_row(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(run.err.find(std::string("[reg] ") + row->name + " has no SpawnInfo"), std::string::npos)
            << row->name << " registers through its profile record";
    }
    const StandInList list = stand_in_list(run.err);
    // The count and the number of names parsed must agree, otherwise a name lost in parsing would
    // go unjudged below.
    ASSERT_EQ(list.count, static_cast<long>(list.names.size())) << run.err;
    // Used with regex_match, so the whole name must be a listed class, two colons and one of the
    // four slots.
    const std::regex body("(Heftrog|Pilfro|Tarrak|FireFangbloomBig|daHjx_c|RotatingUpDownPlatformUtm|"
                          "SlidingPlatform|daGqsBase_c)::(InitResources|CleanupResources|Behavior|Render)");
    for (const std::string& n : list.names) {
        // Used with regex_search, so a unit's name anywhere in the string is enough. This pattern
        // is wider than the one above: it also takes in KnockDownPlank, ov062 and ov015, which
        // have no permitted form.
        const bool units = std::regex_search(n, std::regex("Heftrog|Pilfro|Tarrak::|FireFangbloomBig|daHjx_c|"
                                                           "RotatingUpDownPlatformUtm|SlidingPlatform|daGqsBase_c|"
                                                           "KnockDownPlank|ov062|ov015"));
        // Heftrog::Render passes, for example, while a name with Heftrog and some other method
        // fails. Names that belong to none of the units are skipped.
        if (units) EXPECT_TRUE(std::regex_match(n, body)) << "a stand-in of the units that is no class body: " << n;
        // Applies to the whole list and is stricter than the pattern above:
        // SlidingPlatform::Render matches body but still fails here.
        EXPECT_EQ(n.find("Platform"), std::string::npos) << "the two platforms run their own bodies: " << n;
    }
    EXPECT_EQ(run.err.find("[looping platform]"), std::string::npos)
        << "the demo course's looping platform is built from the demo's tables\n" << run.err;
}

}  // namespace
