// Scripted touches reach the title through the solo input path, on the real
// program (vornax_synthetic on the demo cartridge, a headless run of the title
// scene, a child in a folder of its own): a touch on the opening page brings
// up the title's menu, and a touch on its file button brings up the file
// select. The title's state machines are read back by the program's own
// element trace (VORNAX_TITLE_ELEMS at one frame).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

constexpr int kTraceFrame = 330;
// The opening page waits for a touch; the menu's file button is touch item 0,
// whose box (the element trace's) is 80..176 x 96..128 on the demo cartridge.
const char* const kOpeningTouch = "40-43:128:96";
const char* const kFileButtonTouch = "260-263:128:112";

VornaxRun run_title(const std::string& touches) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_SCENE", "1"},
             {"VORNAX_SCENE_FRAMES", std::to_string(kTraceFrame + 2)},
             {"VORNAX_TITLE_ELEMS", std::to_string(kTraceFrame)},
             {"VORNAX_TOUCH_PROBE", touches},
             {"SDL_AUDIODRIVER", "dummy"}};
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 180;
    return run_vornax(o);
}

std::string elems_line(int top, int element) {
    return "[elems] f" + std::to_string(kTraceFrame) + ": top-state " + std::to_string(top) + ", element-machine " +
           std::to_string(element) + ",";
}

TEST(TitleTouchRoad, ATouchOnTheFileButtonBringsUpTheFileSelect) {
    const VornaxRun run = run_title(std::string(kOpeningTouch) + "," + kFileButtonTouch);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[touch] f260 PRESS (scripted probe, no mouse) -> QV (128,112)"));
    // The title's screen machine is on the file select (5).
    EXPECT_THAT(run.err, HasSubstr(elems_line(0, 5))) << run.err;
}

TEST(TitleTouchRoad, WithoutTheFileButtonsTouchTheMenuStays) {
    const VornaxRun run = run_title(kOpeningTouch);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(elems_line(0, 0))) << run.err;
}

TEST(TitleTouchRoad, WithoutATouchTheOpeningWaits) {
    const VornaxRun run = run_title("");
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The opening page (top-state 11) waits for its touch.
    EXPECT_THAT(run.err, HasSubstr(elems_line(11, 0))) << run.err;
}

}  // namespace
