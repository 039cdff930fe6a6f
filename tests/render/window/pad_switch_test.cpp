// The pad backend switch on the real program: its start-up names a forced mode
// or refuses an unknown one in the run's log.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_vornax.h"

namespace {

std::string play_log(const TempDir& root) {
    for (const std::string& f : list_files(root.path()))
        if (f.rfind("playlog/play_", 0) == 0) return root.read(f);
    return {};
}

TEST(PadProgram, TheBackendSwitchIsNamedInTheRunsLog) {
    const struct {
        const char* value;
        const char* line;
    } cases[] = {
        {"NONE", "[pad] forced: none (VORNAX_PAD_BACKEND)\n"},
        {"xinput", "[pad] forced: xinput only (VORNAX_PAD_BACKEND)\n"},
        {"sideways", "[pad] VORNAX_PAD_BACKEND=sideways is not xinput, dinput or none; ignored\n"},
    };
    for (const auto& c : cases) {
        TempDir program, root;
        VornaxRunOptions o;
        o.folder = program.path();
        o.env["VORNAX_ASSET_ROOT"] = root.path();
        o.env["VORNAX_PAD_BACKEND"] = c.value;
        VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, 2) << c.value;  // no game data: the run stops at the front end
        std::string log = play_log(root);
        EXPECT_NE(log.find(c.line), std::string::npos) << c.value << "\n" << log;
    }
}

}  // namespace
