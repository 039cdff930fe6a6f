// The demo course's start-up in a test program linked as vornax_synthetic is
// (the core, the stand-ins and the synthetic set's tables): its registration
// pass runs the fortress object module's seat builders (the demo cartridge
// gives the cloud's and the lift's profile records), whose once block proves
// the module's nine state cells against the cartridge's words and seats them.
// A seat that passes prints nothing, so the check reads the cells here.
#include <gtest/gtest.h>

#include <string>

#include "hosting/romdata/game_data.h"
#include "src/actors/courses/fortress_objects.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(CourseModuleSeats, TheDemoCoursesStartUpSeatsTheFortressModulesNineStateCells) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        const int code = play_demo_level_in_process(dir, 3);
        checks.eq(code, 0, "the level road ends on its frame budget");

        const DataTable<StateMemberFn> lift = data_table<StateMemberFn>("arrow_path_lift.states");
        const DataTable<ActorState> cloud = data_table<ActorState>("gustel.states");
        const DataTable<const u32> words = data_table<const u32>("ov091.state_seat_words");
        checks.expect(lift.count == kArrowPathLiftStates && cloud.count == kGustelStates &&
                          words.count == kOv091StateRecords,
                      "the synthetic set binds the module's cells and words");
        if (!lift || !cloud || !words) return;
        for (u32 i = 0; i < kOv091StateRecords; ++i) {
            const StateMemberFn& c = i < kArrowPathLiftStates ? lift.rows[i]
                                     : (i - kArrowPathLiftStates) % 2
                                         ? cloud.rows[(i - kArrowPathLiftStates) / 2].main
                                         : cloud.rows[(i - kArrowPathLiftStates) / 2].init;
            const std::string label = ov091_state_label(i);
            checks.expect(words.rows[i] != 0 && c.function != words.rows[i] && c.function != 0,
                          label + " holds its host entry, not the cartridge's word");
            checks.eq(c.adjustment, 0, label + " keeps delta 0");
        }
    });
}

}  // namespace
