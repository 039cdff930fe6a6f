// A windowed scene run's key word from the pad, on the real program on the
// demo cartridge (a child in a folder of its own, its window on a private X
// server): the pad's walk rows give the directions, its start button START,
// and its jump button only B, never a direction. The scene's touch trace
// prints the key word the scene publishes on every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// The key word of each frame, from the "[t-comms] ... key=%04x" lines.
std::vector<unsigned> scene_keys(const std::string& err) {
    std::vector<unsigned> out;
    for (std::size_t at = err.find("[t-comms] "); at != std::string::npos; at = err.find("[t-comms] ", at + 1)) {
        const std::size_t k = err.find(" key=", at);
        const std::size_t end = err.find('\n', at);
        unsigned key = 0;
        if (k != std::string::npos && k < end && std::sscanf(err.c_str() + k, " key=%x", &key) == 1) out.push_back(key);
    }
    return out;
}

TEST(ScenePad, ThePadsButtonsGiveTheirOwnKeys) {
    XServer x(800, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    // XInput: A (0x1000, the jump button) on 4..6, d-pad right (0x0008) on
    // 8..10, d-pad up (0x0001) on 12..14, START (0x0010) on 16..18.
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_SCENE", "1"},
             {"VORNAX_SCENE_WINDOW", "1"},
             {"VORNAX_SCENE_FRAMES", "22"},
             {"VORNAX_SCENE_TOUCH_TRACE", "1"},
             {"VORNAX_HOST_PAD", "1000@4-6,8@8-10,1@12-14,10@16-18"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""}};
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<unsigned> keys = scene_keys(run.err);
    ASSERT_EQ(keys.size(), 22u) << run.err;
    struct Want {
        int first, last;
        unsigned key;
    };
    for (const Want& w : {Want{0, 3, 0}, Want{4, 6, 0x0002}, Want{7, 7, 0}, Want{8, 10, 0x0010}, Want{11, 11, 0},
                          Want{12, 14, 0x0040}, Want{15, 15, 0}, Want{16, 18, 0x0008}, Want{19, 21, 0}})
        for (int f = w.first; f <= w.last; ++f) EXPECT_EQ(keys[f], w.key) << "frame " << f;
}

}  // namespace
