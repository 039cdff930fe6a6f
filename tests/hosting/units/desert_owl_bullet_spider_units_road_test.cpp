// The course modules' units on the real program (vornax_synthetic on the demo
// cartridge, a child in a folder of its own): the demo's tables give every
// unit its profile records, state cells and cartridge words, so the course's
// start-up runs each unit's set-up (the module set-ups of the overlays'
// mount, the once blocks of the registration pass) and each cell check
// passes: 300 frames to the road's end with no table missing, no fault line,
// no trap; and a skipped row is named as the registration pass skips it, so
// the rows are the program's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kRows[] = {"PALMARO", "JET_STREAM",    "ZOR_BOX", "PRICKTON", "PRICKTON_SEGMENT",
                                 "TORNADO", "TUWIT_THE_OWL", "BULLET",  "OCULON",   "BIG_OCULON",
                                 "OCULON_PROJECTILE", "GUSTEL", "ARROW_PATH_LIFT", "SQUARE_METAL_NET_LIFT"};
constexpr const char* kKeys[] = {
    "palmaro.states",         "palmaro.state_words",    "zorbox.state_records",  "zorbox.states",
    "ov092.state_seat_words", "prickton.state_records", "prickton.states",       "ov096.state_seat_words",
    "tuwit.states",           "tuwit.state_words",      "bullet.states",         "bullet.state_words",
    "crawlix.states",         "crawlix.state_sources",  "crawlix.state_words",   "oculon.states",
    "oculon.state_sources",   "oculon.state_words",     "gustel.states",         "arrow_path_lift.states",
    "ov091.state_seat_words"};
constexpr const char* kUnits[] = {"ov066", "ov092", "ov096", "ov091", "ov094", "BULLET", "ov071"};

// The keys the start-up's data line names as missing ("" when none is).
std::string missing_keys(const std::string& err) {
    const std::size_t at = err.find("keys bound; missing: ");
    if (at == std::string::npos) return "";
    return err.substr(at, err.find('\n', at) - at);
}

TEST(DesertOwlBulletSpiderUnitsRoad, EveryUnitsSetUpRunsAndEachCellCheckPassesOnTheDemosTables) {
    const VornaxRun run = run_demo_course(300);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << " signal " << run.signal << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr(level_frames_line(300)));
    const std::string missing = missing_keys(run.err);
    for (const char* key : kKeys) EXPECT_THAT(missing, Not(HasSubstr(std::string(" ") + key))) << key;
    for (const char* row : kRows) {
        EXPECT_THAT(run.err, Not(HasSubstr(std::string("[reg] ") + row + " has no SpawnInfo"))) << row;
        EXPECT_THAT(run.err, Not(HasSubstr(std::string("[reg] ") + row + ": SpawnInfo at"))) << row;
    }
    for (const char* unit : kUnits) {
        const std::string tag = std::string("[") + unit + "] ";
        EXPECT_THAT(run.err, Not(HasSubstr(tag + "this build's tables give no"))) << unit;
    }
    EXPECT_THAT(run.err, Not(HasSubstr("[ov071] the ")));
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL:")));
    EXPECT_THAT(run.err, Not(HasSubstr("UNHOSTED:")));
    EXPECT_THAT(run.err, Not(HasSubstr("quarantin")));
}

TEST(DesertOwlBulletSpiderUnitsRoad, ASkippedRowIsNamedByTheRegistrationPass) {
    const VornaxRun run = run_demo_course(5, {{"VORNAX_SKIP_CLASS", "ZOR_BOX,TUWIT_THE_OWL"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    EXPECT_THAT(run.out, HasSubstr("  [reg] ZOR_BOX skipped by VORNAX_SKIP_CLASS\n"));
    EXPECT_THAT(run.out, HasSubstr("  [reg] TUWIT_THE_OWL skipped by VORNAX_SKIP_CLASS\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("  [reg] PALMARO skipped")));
}

}  // namespace
