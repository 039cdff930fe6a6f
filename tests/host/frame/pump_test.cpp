// The frame pump: an idle turn paces 16.65 ms in the cartridge loop and the
// whole tick in the host loop, skips pacing while rollback re-simulates frames
// it does not show and during a window self-test, and the crossing frame runs a
// scene step with or without its window.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child.h"
#include "fakes.h"
#include "hal/threads/boot2_thread.h"
#include "hal/boot/cartridge_main.h"
#include "hal/level/scene_boot.h"
#include "hal/rollback/rollback.h"
#include "frontend/menu/pause_menu.h"
#include "host/frame/world/world_render.h"
#include "host/frame/frame_pump.h"
#include "host/frame/pacer.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/quit_message.h"
#include "render/picture/picture_geometry.h"

namespace {

using ::testing::HasSubstr;

struct TurnRecord {
    bool replaying;  // the replay the case asks for runs (or it asks for none)
    int rom_loop;
    EventLog log;
    u64 deadlines[4];
    u64 turns_before, turns_after;
    int result;
};

// Three idle turns that arrive at once, with the game's frame step at 2.
void three_turns(TurnRecord& r) {
    static FakeClock clock;
    g_log = &r.log;
    process_pacer_replace(&clock, nullptr);
    game_frame_divider() = 2;
    r.rom_loop = rom_loop_enabled();
    r.turns_before = frame_idle_turns();
    for (int i = 0; i < 3; ++i) {
        r.result = frame_idle_turn();
        r.deadlines[i] = process_pacer().deadline();
    }
    r.turns_after = frame_idle_turns();
}

enum Replay { kNoReplay, kReplayNotShown, kReplayShown };

struct TurnCase {
    const char* name;
    ChildEnv env;
    Replay replay;
    u64 step_ns;  // between the deadlines of two turns; 0: not paced at all
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

// A rollback session whose ring rewinds three rounds at frame 6 (each replayed
// frame after one unshown is shown), driven a frame at a time through the
// ring's mark and step until a replay runs in the state the case wants: the
// frame just finished a replayed one that was shown, or not.
bool replay_under_way(Replay want) {
    if (!rollback_session_start(71 + want)) return false;
    int frame = 0;
    for (int i = 0; i < 60; ++i) {
        rollback_mark_frame_start();
        frame = rollback_frame(frame, 0) + 1;
        if (rollback_is_replaying() && (rollback_replay_presents() != 0) == (want == kReplayShown)) return true;
    }
    return false;
}

ChildEnv rewinding(ChildEnv env) {
    env["VORNAX_ROLLBACK_FORCE"] = "6:3";
    env["VORNAX_ROLLBACK_SPREAD"] = "1";
    env["VORNAX_ROLLBACK_BUDGET_MS"] = "0";
    env["VORNAX_HOST_ARENA_MB"] = "1";
    return env;
}

class IdleTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(IdleTurn, PacesByTheLoopChoice) {
    static Replay replay;
    replay = GetParam().replay;
    TurnRecord r{};
    ChildRun run = run_child(GetParam().env, r, [](TurnRecord& out) {
        g_script = Script{};
        script_install_transport();
        out.replaying = replay == kNoReplay || (child_console_ready() && replay_under_way(replay));
        if (!out.replaying) return;
        three_turns(out);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(r.replaying) << "the replay the case asks for did not come\n" << run.err;
    auto loop = GetParam().env.find("VORNAX_ROM_LOOP");
    ASSERT_FALSE(loop != GetParam().env.end() && loop->second == "0" && r.rom_loop != 0)
        << "the loop choice ignores VORNAX_ROM_LOOP";
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.turns_after - r.turns_before, 3u);
    EXPECT_EQ(r.log.count_of(kEvIdleTurn), 3);
    if (GetParam().step_ns == 0) {
        EXPECT_EQ(r.deadlines[2], 0u) << "never paced";
    } else {
        EXPECT_EQ(r.deadlines[1] - r.deadlines[0], GetParam().step_ns);
        EXPECT_EQ(r.deadlines[2] - r.deadlines[1], GetParam().step_ns);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, IdleTurn,
    ::testing::Values(TurnCase{"cartridge_loop", {}, kNoReplay, 16650000},
                      TurnCase{"host_loop", {{"VORNAX_ROM_LOOP", "0"}}, kNoReplay, 33300000},
                      TurnCase{"host_loop_divider_1", {{"VORNAX_ROM_LOOP", "0"}, {"VORNAX_PACE_DIVIDER", "1"}},
                               kNoReplay, 16650000},
                      TurnCase{"replay_not_shown", rewinding({}), kReplayNotShown, 0},
                      TurnCase{"replay_shown", rewinding({}), kReplayShown, 16650000},
                      TurnCase{"window_selftest", {{"VORNAX_WINDOW_SELFTEST", "100"}}, kNoReplay, 0},
                      TurnCase{"window_selftest_paced", {{"VORNAX_WINDOW_SELFTEST", "100"}, {"VORNAX_PACE_SELFTEST", "1"}},
                               kNoReplay, 16650000},
                      TurnCase{"window_selftest_zero_is_no_selftest", {{"VORNAX_WINDOW_SELFTEST", "0"}}, kNoReplay,
                               16650000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdleTurn, ReportsFpsEvery120TurnsUnderTracePace) {
    TurnRecord r{};
    ChildRun run = run_child({{"VORNAX_TRACE_PACE", "1"}}, r, [](TurnRecord&) {
        static FakeClock clock;
        process_pacer_replace(&clock, nullptr);
        game_frame_divider() = 2;
        for (int i = 0; i < 121; ++i) frame_idle_turn();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The divider printed is the game's (2), not the turn's override.
    EXPECT_EQ(lines_with(run.err, "[fps] 120 frames in ").size(), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr(" fps (divider 2, budget 33.30ms) frame ms avg "));
}

// ---- The crossing frame ----

struct CrossingRecord {
    bool console;
    bool window;  // the case's window opened (or it has none)
    EventLog log;
    int result;
    u64 deadline_before, deadline_after;
    void* picture_after;
    PresentedPicture presented;
    const void* scene_picture;
    int picture_width;
    bool quit_after;  // the quit message waits after the frame
};

struct CrossingCase {
    const char* name;
    bool window;
    bool stacked;
    bool close;  // the player closed the window before the frame
    bool menu;
    std::vector<std::pair<int, int>> events;  // (kind, value) of the scene events and the sound
    int result;
    bool paced;
    bool level_window = false;  // the window is the level's (the picture hand-off's), not a scene run's
};
void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }

class CrossingFrame : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(CrossingFrame, StepsTheSceneAndPaces) {
    static CrossingCase c;
    c = GetParam();
    CrossingRecord r{};
    ChildEnv env = {{"VORNAX_DUAL_SCREEN", c.stacked ? "1" : "0"}, {"SDL_VIDEODRIVER", "dummy"}};
    ChildRun run = run_child(env, r, [](CrossingRecord& out) {
        out.console = child_console_ready();
        if (!out.console) return;
        static FakeClock clock;
        static int previous;
        // The scene's window: one of the system's own, off any screen.
        SDL_Window* window = nullptr;
        if (c.window) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
            window = SDL_CreateWindow("crossing", 0, 0, 256, 192, SDL_WINDOW_HIDDEN);
            if (!window) return;
        }
        out.window = !c.window || window;
        g_log = &out.log;
        if (c.level_window) {
            picture_hand_off_context(window, nullptr);
            scene_window_slot() = nullptr;
        } else {
            scene_window_slot() = window;
        }
        // A window the player closed: the system's quit message waits.
        if (c.close) post_quit_message();
        host_menu_hold_set(c.menu);
        picture_alternate_set(&previous);
        process_pacer_replace(&clock, nullptr);
        frame_idle_turn();  // anchors the pacer
        out.deadline_before = process_pacer().deadline();
        g_presented = {};
        out.result = scene_crossing_frame(7);
        out.deadline_after = process_pacer().deadline();
        out.quit_after = message_pump();
        const void* now = picture_alternate();
        out.picture_after = now == &previous ? nullptr : const_cast<void*>(now);
        out.presented = g_presented;
        out.scene_picture = host_picture();
        out.picture_width = picture_width;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(r.console) << "no console ranges here";
    ASSERT_TRUE(r.window) << "the scene's window did not open\n" << run.err;
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < r.log.count; ++i) {
        int k = r.log.kinds[i];
        if (k == kEvSceneStep || k == kEvScenePresent || k == kEvSceneMessages || k == kEvSound)
            seen.emplace_back(k, k == kEvSound ? 0 : r.log.values[i]);
    }
    EXPECT_EQ(seen, c.events);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.deadline_after != r.deadline_before, c.paced);
    EXPECT_EQ(r.picture_after, nullptr) << "the previous current picture comes back";
    // A closed level window ends the level loop too: the quit message waits
    // for it.
    EXPECT_EQ(r.quit_after, c.level_window && c.close);
    if (!c.window || c.close) return;
    // The hand-off presents the scene's picture in place of the one that was
    // current; in the stacked layout, the stacked image its present step
    // builds (no current picture of its own then).
    if (c.stacked) {
        EXPECT_EQ(r.presented.pixels, nullptr) << "the stacked image is the window's own source";
    } else {
        EXPECT_EQ(r.presented.pixels, r.scene_picture) << "the scene's picture is presented";
        EXPECT_EQ(r.presented.width, r.picture_width);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CrossingFrame,
    ::testing::Values(
        // The scene's own full step drains the sound; the debug menu's step
        // leaves that to the crossing frame, after the present.
        CrossingCase{"no_window", false, false, false, false, {{kEvSceneStep, 7 * 2 + 1}, {kEvSound, 0}}, 0, false},
        CrossingCase{"window",
                     true,
                     false,
                     false,
                     false,
                     {{kEvSceneMessages, 0}, {kEvSceneStep, 7 * 2 + 1}, {kEvSound, 0}, {kEvScenePresent, 0}},
                     0,
                     true},
        CrossingCase{"window_stacked",
                     true,
                     true,
                     false,
                     false,
                     {{kEvSceneMessages, 0}, {kEvSceneStep, 7 * 2 + 1}, {kEvSound, 0}, {kEvScenePresent, 0}},
                     0,
                     true},
        CrossingCase{"window_closed", true, false, true, false, {{kEvSceneMessages, 0}}, 1, false},
        // With no scene window of its own (a level started from the menu or
        // the level path), the scene is presented in the level's window and
        // paced as a scene run's is.
        CrossingCase{"level_window",
                     true,
                     false,
                     false,
                     false,
                     {{kEvSceneMessages, 0}, {kEvSceneStep, 7 * 2 + 1}, {kEvSound, 0}, {kEvScenePresent, 0}},
                     0,
                     true,
                     true},
        CrossingCase{"level_window_closed", true, false, true, false, {{kEvSceneMessages, 0}}, 1, false, true},
        CrossingCase{"host_menu",
                     true,
                     false,
                     false,
                     true,
                     {{kEvSceneMessages, 0}, {kEvSceneStep, 7 * 2}, {kEvScenePresent, 0}, {kEvSound, 0}},
                     0,
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
