// The program built from the synthetic tables loads its data, builds the game's
// heaps and boots as far as the game code hosted so far reaches: the level boot
// stops where the entrance spawns no player (no player class is hosted yet), with
// exit code 3, whether or not a headless frame budget is given.
#include <gtest/gtest.h>

#include <map>
#include <cstdio>
#include <string>

#include "tests/support/cartridge_fixture.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

// The standard fixture cartridge, besides the synthetic game data.
void write_game_data(const TempDir& dir) {
    const SyntheticSet& set = synthetic_set();
    standard_cart().write(dir);
    dir.write("extracted/qvd/files/data/sound_data.sdat", "SDAT");
    dir.write("build/assets/romdata.bin", std::string(set.blob.begin(), set.blob.end()));
    dir.write("build/assets/romdata.manifest", set.manifest);
}

VornaxRun headless_run(const TempDir& dir, const char* frames,
                       const std::map<std::string, std::string>& more = {}) {
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["VORNAX_TRACE_PACE"] = "2";
    if (frames) o.env["VORNAX_SCENE_FRAMES"] = frames;
    for (const auto& [name, value] : more) o.env[name] = value;
    o.timeout_seconds = 30;
    return run_vornax(o);
}

// The heaps are built at start-up, the game heap is carved from the root heap,
// and the boot ends at the player; a frame budget, valid or not, does not change
// where a boot without a player ends.
TEST(HeadlessRun, TheBootBuildsTheHeapsAndStopsWhereNoPlayerIsHosted) {
    for (const char* frames : {static_cast<const char*>(nullptr), "3", "0", "ten"}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRun run = headless_run(dir, frames);
        const std::string what = frames ? frames : "(none)";
        EXPECT_FALSE(run.timed_out) << what;
        EXPECT_EQ(run.exit_code, 3) << what << "\n" << run.err;
        EXPECT_NE(run.err.find("[romdata] loaded "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[r3d] the host frame pump is installed"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[heap] game heap "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(", 0x3b000 bytes, "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the entrance spawned no player\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("[boot] the game's heaps are not built"), std::string::npos) << run.err;
    }
}

}  // namespace
