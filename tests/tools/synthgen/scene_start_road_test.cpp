// The scenes a player starts by id on the demo (VORNAX_SCENE): the game over,
// the debug level select and the versus menu, each on the real program in a
// folder of its own, in the window it opens by default on a private X server.
// Within the 120 frames of its run each scene presents a picture of the demo
// cartridge's art (its letters, its font, its panels), not a black or a
// one-colour window: the window is read back while the scene runs. And within
// its first 300 frames each shows the parts it draws, found at their console
// places through the layout the program reports: the game over's two menu
// plates with their texts over the lower screen's backdrop, the level
// select's heading and the names of its rows, the versus menu's lineup on the
// upper screen and its panels on the lower one.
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

constexpr int kSceneStartFrames = 120, kScenePartsFrames = 300;

// A picture of the window with the layout it was presented in.
struct ScenePicture {
    const WindowShot& shot;
    const ScreenRects& rects;
    // The colour of console pixel (x, y) of a screen; -1 where the window
    // shows no such pixel.
    long at(ConsoleScreen screen, int x, int y) const {
        int cx = 0, cy = 0;
        if (!console_to_client(rects, screen, x, y, &cx, &cy)) return -1;
        if (cx < 0 || cy < 0 || cx >= shot.width || cy >= shot.height) return -1;
        return shot.pixels[static_cast<std::size_t>(cy) * shot.width + cx];
    }
    // The colours of a console rectangle of a screen (x0..x1, y0..y1 inclusive).
    std::unordered_set<long> colours(ConsoleScreen screen, int x0, int y0, int x1, int y1) const {
        std::unordered_set<long> seen;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) seen.insert(at(screen, x, y));
        return seen;
    }
};

// What a scene's drawn parts must look like in a picture; empty when they
// do, else what is missing.
using PartsCheck = std::string (*)(const ScenePicture&);

// The game over's menu: each plate's fill (its bottom band, below the text
// line) is one colour that nowhere shows in the backdrop around the plates;
// its text line holds the ink, a colour neither the fill's nor the
// backdrop's; and the letters across the upper screen are more than a band.
std::string game_over_parts(const ScenePicture& p) {
    const ConsoleScreen low = ConsoleScreen::Bottom;
    std::unordered_set<long> backdrop = p.colours(low, 0, 40, 255, 47);
    for (long c : p.colours(low, 0, 96, 255, 103)) backdrop.insert(c);
    for (long c : p.colours(low, 0, 150, 255, 160)) backdrop.insert(c);
    const int fill_rows[2] = {84, 132}, text_rows[2] = {64, 112};
    for (int plate = 0; plate < 2; ++plate) {
        const std::unordered_set<long> fill = p.colours(low, 16, fill_rows[plate], 239, fill_rows[plate] + 1);
        if (fill.size() != 1 || fill.count(-1)) return "plate " + std::to_string(plate) + "'s fill is not one colour";
        if (backdrop.count(*fill.begin())) return "plate " + std::to_string(plate) + "'s fill is the backdrop's colour";
        int ink = 0;
        for (int y = text_rows[plate]; y < text_rows[plate] + 16; ++y)
            for (int x = 16; x < 240; ++x) {
                const long c = p.at(low, x, y);
                if (c >= 0 && !fill.count(c) && !backdrop.count(c)) ++ink;
            }
        if (ink < 40) return "plate " + std::to_string(plate) + "'s text line holds " + std::to_string(ink) + " ink pixels";
    }
    if (p.colours(ConsoleScreen::Top, 32, 88, 231, 103).size() < 4) return "no letters across the upper screen";
    return "";
}

// The level select: the heading on line 0, and on every list line (2 to 22)
// the row's name from column 6 on, glyph pixels over the list's backdrop.
std::string level_select_parts(const ScenePicture& p) {
    const ConsoleScreen top = ConsoleScreen::Top;
    if (p.colours(top, 0, 0, 127, 7).size() < 2) return "no heading on line 0";
    for (int line = 2; line <= 22; ++line)
        if (p.colours(top, 48, 8 * line, 143, 8 * line + 7).size() < 2)
            return "line " + std::to_string(line) + " shows no name";
    return "";
}

// The versus menu: the lineup's 3D picture over the upper screen's left half
// (clear of the lower screen's inset) holds more than its clear colour, and
// the lower screen's panels more than one colour.
std::string versus_menu_parts(const ScenePicture& p) {
    if (p.colours(ConsoleScreen::Top, 0, 0, 127, 191).size() < 3) return "the upper screen shows no lineup";
    if (p.colours(ConsoleScreen::Bottom, 0, 0, 255, 191).size() < 3) return "the lower screen shows no panels";
    return "";
}

struct StartedScene {
    int id;
    const char* name;
    PartsCheck parts;
};

// The last frame the scene loop's trace has told of (it writes its lines as
// each frame is drawn and presented), -1 before the first.
int scene_trace_frame(const std::string& log) {
    const std::string tag = "[scene-trace] f";
    const std::size_t at = log.rfind(tag);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + tag.size());
}

// The most colours a picture of the scene's window held in the scene's first
// 120 frames, whether a picture of its first 300 showed its parts (and what
// the last one lacked), and the play log of the run. A picture counts when
// the trace had told of no later frame than the 118th (the 298th) once it was
// read, so the frame it shows is one of the first 120 (300), however fast or
// slow the machine runs them.
struct SceneSeen {
    std::size_t colours = 0;
    int shots = 0;
    bool started = false, ran_out = false, parts = false;
    std::string lacking = "no picture with the layout's places was read";
    std::string log;
};

SceneSeen watch_started_scene(const StartedScene& scene, VornaxRun* run) {
    const int id = scene.id;
    SceneSeen seen;
    XServer x(1368, 900);
    EXPECT_TRUE(x.ok()) << x.error();
    if (!x.ok()) return seen;
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(
        dir, {{"VORNAX_SCENE", std::to_string(id)}, {"VORNAX_SCENE_TRACE", "1"}, {"VORNAX_LAYOUT_LOG", "1"}});
    o.env.erase("VORNAX_NO_PLAYLOG");
    o.env["DISPLAY"] = display;
    o.unset = {"WAYLAND_DISPLAY"};
    o.timeout_seconds = 240;
    std::thread child([&] { *run = run_vornax(o); });
    PlayLog log(dir.path());
    HandInput hand(display);
    seen.started = log.wait_for("[scene] WINDOWED ", std::chrono::seconds(150));
    const unsigned long w = hand.ok() ? hand.wait_window("^(VORNAX|the adventure)", 10) : 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (seen.started && w) {
        if (std::chrono::steady_clock::now() > give_up) {
            seen.ran_out = true;
            break;
        }
        const WindowShot shot = window_shot(display, w);
        const std::string text = log.text();
        const int frame = scene_trace_frame(text);
        if (frame >= kScenePartsFrames - 1 || (seen.parts && frame >= kSceneStartFrames - 1)) break;
        if (shot.pixels.empty()) continue;
        if (frame < kSceneStartFrames - 1) {
            ++seen.shots;
            const std::size_t n = std::unordered_set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size();
            if (n > seen.colours) seen.colours = n;
        }
        const ScreenRects rects = screen_rects_from_log(text);
        if (seen.parts || !rects.known) continue;
        seen.lacking = scene.parts(ScenePicture{shot, rects});
        seen.parts = seen.lacking.empty();
    }
    if (w) window_close_request(display, w);
    child.join();
    seen.log = log.text();
    return seen;
}

TEST(SceneStartRoad, EachSceneStartedByIdPresentsItsPictureAndDrawsItsParts) {
    const StartedScene cases[] = {{8, "SCENE_GAMEOVER", game_over_parts},
                                  {2, "SCENE_DBGLVLSEL", level_select_parts},
                                  {6, "SCENE_VS_MENU", versus_menu_parts}};
    for (const StartedScene& c : cases) {
        SCOPED_TRACE(c.name);
        VornaxRun run;
        const SceneSeen seen = watch_started_scene(c, &run);
        ASSERT_TRUE(seen.started) << "the scene's window loop never began\n" << seen.log;
        ASSERT_FALSE(seen.ran_out) << "the scene did not reach its 300th frame in 150 s\n" << seen.log;
        EXPECT_FALSE(run.timed_out) << seen.log;
        EXPECT_EQ(run.signal, 0) << seen.log;
        EXPECT_EQ(run.exit_code, 0) << seen.log;
        EXPECT_NE(seen.log.find("[scene] " + std::to_string(c.id) + " = " + c.name + "\n"), std::string::npos) << seen.log;
        EXPECT_GT(seen.shots, 0) << "the scene's window was never read\n" << seen.log;
        EXPECT_GT(seen.colours, 16u) << "the window showed at most " << seen.colours << " colours in " << seen.shots
                                      << " pictures\n"
                                      << seen.log;
        EXPECT_TRUE(seen.parts) << "no picture of the first " << kScenePartsFrames
                                << " frames showed the scene's parts; the last: " << seen.lacking << "\n"
                                << seen.log;
        EXPECT_EQ(seen.log.find("FATAL"), std::string::npos) << seen.log;
    }
}

}  // namespace
