// The frame probes that read and drive the Player, on the real program built
// from the synthetic tables, on the demo course, as a child in a folder of its
// own: the collision dump prints the player's own cylinder (not "no
// collision record"), the forced squish its step and scale, the jump probe
// its timing, and the out-of-bounds probe runs the Player's death-plane step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

VornaxRun probe_run(const std::map<std::string, std::string>& probes) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()}, {"VORNAX_LEVEL", "1"}, {"VORNAX_WINDOW_SELFTEST", "40"}};
    for (const auto& [name, value] : probes) o.env[name] = value;
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 120;
    return run_vornax(o);
}

TEST(PlayerProbesProgram, TheProbesPrintThePlayersOwnRecords) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> probes;
        const char* line;    // the start of a line the probe prints from the player
        const char* ending;  // how that line ends (null: any way)
        const char* absent;  // what it prints when it reads nothing (null: none)
    };
    const Case cases[] = {
        {"the collision dump", {{"VORNAX_DUMP_CLSN", "1"}}, "[dump] f1 cylinder r=40.00 h=150.00", nullptr, "no collision record"},
        {"the squish", {{"VORNAX_FORCE_STATE", "squish"}}, "[squish] f11 step=", nullptr, nullptr},
        {"the jump probe", {{"VORNAX_JUMP_PROBE", "1"}}, "[jp] f31 state-frame=", nullptr, nullptr},
        // The death by falling asks for the exit after a fall: reason 2.
        {"the death plane", {{"VORNAX_SELFTEST_OOB", "25"}}, "[oob] after HitDeathPlane: next sublevel", " reason 2",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VornaxRun run = probe_run(c.probes);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const std::size_t at = run.err.find(c.line);
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
        if (c.ending) EXPECT_THAT(line, ::testing::EndsWith(c.ending));
        if (c.absent) EXPECT_THAT(run.err, Not(HasSubstr(c.absent)));
    }
}

}  // namespace
