// The spawn watch on the demo's level 1: with the split frame passes, the list
// pass of every game tick runs the watch of the ids VORNAX_SPAWN_ACTOR names,
// which writes a line on its first call and every 60th, with the game's frame
// number, the coin count and each id's live actors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"

namespace {

std::vector<std::string> watch_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = out.find("[watch] ", at)) != std::string::npos) {
        const std::size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end;
    }
    return lines;
}

TEST(SpawnWatchRoad, TheListPassWatchesTheNamedActorsOnTheFirstTickAndEverySixtieth) {
    // 288 is the coin (the debug spawn adds one at the player to the course's
    // five), 191 the player.
    const VornaxRun run = run_demo_course(130, {{"VORNAX_K1_SPLIT", "1"}, {"VORNAX_SPAWN_ACTOR", "288 191"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    const std::vector<std::string> lines = watch_lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const char* frames[] = {"0", "60", "120"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m,
                                     std::regex(R"(\[watch\] frame (\d+) coins (\d+):  288 x(\d+) @\(-?\d+,-?\d+,-?\d+\)  191 x1 @\(-?\d+,-?\d+,-?\d+\))")))
            << lines[i];
        EXPECT_EQ(m[1], frames[i]) << lines[i];
    }
    EXPECT_THAT(lines[0], ::testing::HasSubstr(" 288 x6 @("));
}

TEST(SpawnWatchRoad, WithoutTheSwitchTheWatchWritesNothing) {
    const VornaxRun run = run_demo_course(70, {{"VORNAX_K1_SPLIT", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("[watch]")));
}

}  // namespace
