// The scenes a player starts by id on the demo (VORNAX_SCENE): the game over,
// the debug level select and the versus menu, each on the real program in a
// folder of its own, in the window it opens by default on a private X server.
// Within the 120 frames of its run each scene presents a picture of the demo
// cartridge's art (its letters, its font, its panels), not a black or a
// one-colour window: the window is read back while the scene runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_set>

#include "tests/support/demo_road.h"
#include "tests/support/hand_input.h"
#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

struct StartedScene {
    int id;
    const char* name;
};

constexpr int kSceneStartFrames = 120;

// The last frame the scene loop's trace has told of (it writes its lines as
// each frame is drawn and presented), -1 before the first.
int scene_trace_frame(const std::string& log) {
    const std::string tag = "[scene-trace] f";
    const std::size_t at = log.rfind(tag);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + tag.size());
}

// The most colours a picture of the scene's window held in the scene's first
// 120 frames, and the play log of the run. A picture counts when the trace
// had told of no later frame than the 118th once it was read, so the frame it
// shows is one of the first 120, however fast or slow the machine runs them.
struct SceneSeen {
    std::size_t colours = 0;
    int shots = 0;
    bool started = false, ran_out = false;
    std::string log;
};

SceneSeen watch_started_scene(int id, VornaxRun* run) {
    SceneSeen seen;
    XServer x(1368, 900);
    EXPECT_TRUE(x.ok()) << x.error();
    if (!x.ok()) return seen;
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE", std::to_string(id)}, {"VORNAX_SCENE_TRACE", "1"}});
    o.env.erase("VORNAX_NO_PLAYLOG");
    o.env["DISPLAY"] = display;
    o.unset = {"WAYLAND_DISPLAY"};
    o.timeout_seconds = 180;
    std::thread child([&] { *run = run_vornax(o); });
    PlayLog log(dir.path());
    HandInput hand(display);
    seen.started = log.wait_for("[scene] WINDOWED ", std::chrono::seconds(150));
    const unsigned long w = hand.ok() ? hand.wait_window("^(VORNAX|the adventure)", 10) : 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (seen.started && w) {
        if (std::chrono::steady_clock::now() > give_up) {
            seen.ran_out = true;
            break;
        }
        const WindowShot shot = window_shot(display, w);
        const int frame = scene_trace_frame(log.text());
        if (frame >= kSceneStartFrames - 1) break;
        if (!shot.pixels.empty()) {
            ++seen.shots;
            const std::size_t n = std::unordered_set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size();
            if (n > seen.colours) seen.colours = n;
        }
    }
    if (w) window_close_request(display, w);
    child.join();
    seen.log = log.text();
    return seen;
}

TEST(SceneStartRoad, EachSceneStartedByIdPresentsItsPictureWithin120Frames) {
    const StartedScene cases[] = {{8, "SCENE_GAMEOVER"}, {2, "SCENE_DBGLVLSEL"}, {6, "SCENE_VS_MENU"}};
    for (const StartedScene& c : cases) {
        SCOPED_TRACE(c.name);
        VornaxRun run;
        const SceneSeen seen = watch_started_scene(c.id, &run);
        ASSERT_TRUE(seen.started) << "the scene's window loop never began\n" << seen.log;
        ASSERT_FALSE(seen.ran_out) << "the scene did not reach its 120th frame in 90 s\n" << seen.log;
        EXPECT_FALSE(run.timed_out) << seen.log;
        EXPECT_EQ(run.signal, 0) << seen.log;
        EXPECT_EQ(run.exit_code, 0) << seen.log;
        EXPECT_NE(seen.log.find("[scene] " + std::to_string(c.id) + " = " + c.name + "\n"), std::string::npos) << seen.log;
        EXPECT_GT(seen.shots, 0) << "the scene's window was never read\n" << seen.log;
        EXPECT_GT(seen.colours, 16u) << "the window showed at most " << seen.colours << " colours in " << seen.shots
                                      << " pictures\n"
                                      << seen.log;
        EXPECT_EQ(seen.log.find("FATAL"), std::string::npos) << seen.log;
    }
}

}  // namespace
