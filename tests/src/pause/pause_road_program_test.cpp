// The pause menu on the real program (vornax_synthetic on the demo cartridge
// with its save, a child in a folder of its own): SELECT (the keyboard's
// Backspace) on level 1 opens the game's pause menu, which writes its page
// into the sub screen's text layer; the pause watch's lines give the layer's
// map at each change of the pause state. Without the key the level runs on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

struct WatchLine {
    int frame = -1, state = -1;
    bool paused = false;
    unsigned marked = 0, entries = 0, hash = 0;
};

std::vector<WatchLine> watch_lines(const std::string& err) {
    std::vector<WatchLine> out;
    const std::string tag = "[pause] f";
    for (std::size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
        WatchLine w;
        char word[16] = {};
        if (std::sscanf(err.c_str() + at, "[pause] f%d %15s state=%d sub-text marked=%u/%u hash=%x", &w.frame, word,
                        &w.state, &w.marked, &w.entries, &w.hash) == 6) {
            w.paused = std::string(word) == "PAUSED";
            out.push_back(w);
        }
    }
    return out;
}

VornaxRun run_paused(const std::map<std::string, std::string>& more) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(
        dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "120"}, {"VORNAX_PAUSE_WATCH", "1"}});
    for (const auto& [name, value] : more) o.env[name] = value;
    o.timeout_seconds = 240;
    return run_vornax(o);
}

TEST(PauseRoad, SelectOpensThePauseMenuAndItsPageReachesTheSubScreen) {
    const VornaxRun run = run_paused({{"VORNAX_HOST_KEY", "8@60-62"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    const std::vector<WatchLine> lines = watch_lines(run.err);
    ASSERT_GE(lines.size(), 2u) << run.err;
    const WatchLine& running = lines.front();
    EXPECT_FALSE(running.paused);
    EXPECT_EQ(running.frame, 0);
    EXPECT_EQ(running.entries, 1024u)
        << "the demo save has seen the opening: the sub screen's text layer has the 2 KiB map of the extended lower "
           "screen's BG1 (0x0C00)";
    const WatchLine& opened = lines[1];
    EXPECT_TRUE(opened.paused) << run.err;
    EXPECT_EQ(opened.frame, 60) << "the frame SELECT went down";
    EXPECT_GT(opened.marked, running.marked) << "the pause page is written into the map";
    EXPECT_NE(opened.hash, running.hash);
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("[pause] opened frame=")))
        << "the game's pause, not the host's menu";
}

TEST(PauseRoad, WithoutTheKeyTheLevelRunsOnAndTheSubScreenStaysAsItWas) {
    const VornaxRun run = run_paused({});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    const std::vector<WatchLine> lines = watch_lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_FALSE(lines[0].paused);
}

}  // namespace
