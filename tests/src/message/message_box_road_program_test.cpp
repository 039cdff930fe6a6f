// The message box on the real program (vornax_synthetic on the demo cartridge
// with its save, a child in a folder of its own): the message probe opens
// message 1 on frame 90 of level 1, and 30 frames on its page stands in the
// main screen's text layer (engine A's BG3), which held nothing before.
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

struct LayerLine {
    int frame = -1;
    unsigned marked = 0, entries = 0, hash = 0;
};

std::vector<LayerLine> layer_lines(const std::string& err) {
    std::vector<LayerLine> out;
    const std::string tag = "[probe] f";
    for (std::size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
        LayerLine l;
        if (std::sscanf(err.c_str() + at, "[probe] f%d message text layer marked=%u/%u hash=%x", &l.frame, &l.marked,
                        &l.entries, &l.hash) == 4)
            out.push_back(l);
    }
    return out;
}

VornaxRun run_message(const std::map<std::string, std::string>& more) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "130"}});
    for (const auto& [name, value] : more) o.env[name] = value;
    o.timeout_seconds = 240;
    return run_vornax(o);
}

TEST(MessageBoxRoad, TheProbesMessagePrintsItsPageIntoTheMainTextLayer) {
    const VornaxRun run = run_message({{"VORNAX_PROBE_MESSAGE", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr("[probe] ShowMessage(id=1, camera=0) returned 1\n"));
    const std::vector<LayerLine> lines = layer_lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].frame, 90);
    EXPECT_EQ(lines[0].entries, 1024u) << "the layer's 2 KiB map";
    EXPECT_EQ(lines[0].marked, 0u) << "nothing in the layer before the message";
    EXPECT_EQ(lines[1].frame, 120);
    EXPECT_GT(lines[1].marked, 0u) << "the box's map entries";
    EXPECT_NE(lines[1].hash, lines[0].hash);
}

TEST(MessageBoxRoad, WithoutTheProbesMessageNoBoxOpens) {
    const VornaxRun run = run_message({});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_TRUE(layer_lines(run.err).empty()) << run.err;
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("ShowMessage(")));
}

}  // namespace
