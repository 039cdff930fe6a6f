// The frame loop in a child process, with the services around it replaced by
// recording doubles and the pacer on a clock that only moves when slept on:
// the order of one pass, the ends of the loop (budget, quit message, a level
// without a player, the self-test end), the tick's choice, the frame foot in
// both loop choices, and the debug menu, rollback, soft reset, focus and key
// words of a pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "child.h"
#include "fakes.h"
#include "hal/boot/boot_os.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/boot/cartridge_main.h"
#include "hal/online/comms_conductor.h"
#include "host/frame/frame_loop.h"
#include "host/frame/frame_loop_empty.h"
#include "diag/perf/perf_trace.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"
#include "platform/env.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/halt_service.h"
#include "hosting/seats/camera_seat.h"
#include "host/frame/selftest/selftest.h"
#include "qvo/io/io.h"
#include "hosting/static_init.h"
#include "platform/fixed_memory.h"
#include "src/camera/camera.h"
#include "src/models/model.h"
#include "src/stage/stage.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/hud/hud_words.h"
#include "src/player/player.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

struct LoopRecord {
    bool console;
    bool keyboard;
    bool window;        // the game's window opened with the focus (or the case has none)
    bool focus_moves;   // every move of the focus reached it
    bool session;       // the rollback session linked (or the case has none)
    int rom_loop;  // the loop choice the run made
    int result;
    long frame_after;
    bool menu_open_after;
    u16 history[32];
    u32 history_index;
    u16 history_latest;
    EventLog log;
};

struct LoopSetup {
    ChildEnv env;
    Script script;
    StartupState state;
    long budget = 0;      // frame_loop_run_budget; 0 runs frame_loop_run
    bool empty = false;   // frame_loop_run_empty(budget)
    u32 frame_step = 2;   // the game's frame divider word
    std::string perf_folder;  // when set: the perf trace armed there, its files written at the end
    bool versus_clock_out = false;  // a versus match whose clock has run out
    std::string folder;             // the run's folder (else a fresh one of its own)
    bool window = false;            // the game's window is open on the X server in DISPLAY
    int rollback_salt = 0;          // a rollback session on free ports this picks (0: none)
};

struct LoopRun {
    ChildRun child;
    LoopRecord record;
};

void test_vblank() {}

LoopRun run_loop(const LoopSetup& setup) {
    LoopRun run{};
    const TempDir own_folder;
    const std::string& folder = !setup.perf_folder.empty() ? setup.perf_folder
                                : !setup.folder.empty()    ? setup.folder
                                                           : own_folder.path();
    run.child = run_child(setup.env, run.record, [&setup, &folder](LoopRecord& r) {
        r.console = child_console_ready();
        r.keyboard = keyboard_attach();
        if (!r.console || !r.keyboard) return;
        r.window = !setup.window || game_window_open();
        if (!r.window) return;
        r.session = setup.rollback_salt == 0 || rollback_session_start(setup.rollback_salt);
        if (!r.session) return;
        // What a run writes (the self-test's picture, the perf trace) lands in its folder.
        if (chdir(folder.c_str()) != 0) return;
        if (!setup.perf_folder.empty()) perf_trace_arm();
        r.rom_loop = rom_loop_enabled();
        static FakeClock clock;
        install_pump(clock);
        game_frame_divider() = setup.frame_step;
        g_script = setup.script;
        conductor_reset_for_tests();  // the fan-out switch is read afresh from this run's environment
        script_install_transport();
        script_install_spawn();
        soft_reset_state().latch = setup.script.soft_reset_latch;
        g_log = &r.log;
        static StartupState state;
        state = setup.state;
        if (setup.versus_clock_out) {
            game_level_words().versus_mode = 1;
            hud_words().countdownFinished = 1;
            hud_words().countdownTimer = 0;
        }
        if (setup.empty) {
            r.result = frame_loop_run_empty(setup.budget);
        } else {
            irq_table()[0] = test_vblank;  // the game's handler stands here
            r.result = setup.budget ? frame_loop_run_budget(state, setup.budget) : frame_loop_run(state);
        }
        r.frame_after = setup.empty ? 0 : state.frame;
        r.menu_open_after = state.menu_open;
        for (int i = 0; i < 32; ++i) r.history[i] = game_key_history()[i];
        r.history_index = game_key_history_index();
        r.history_latest = game_key_history_latest();
        r.focus_moves = focus_moves_arrived();
        if (!setup.perf_folder.empty()) perf_frames_write();  // the program's exit hook; children end with _exit
    });
    return run;
}

// A run asked for the host loop (VORNAX_ROM_LOOP=0) that still ended frames in
// the cartridge's sleep: the loop choice ignored its switch.
bool host_loop_unavailable(const LoopSetup& setup, const LoopRun& run) {
    auto it = setup.env.find("VORNAX_ROM_LOOP");
    return it != setup.env.end() && it->second == "0" && run.record.rom_loop != 0;
}

#define EXPECT_RAN(run)                                                          \
    do {                                                                         \
        ASSERT_EQ((run).child.exit_code, 0) << (run).child.err;                  \
        ASSERT_TRUE((run).record.console) << "no console ranges here";           \
        ASSERT_TRUE((run).record.keyboard) << "no system events here";           \
        ASSERT_TRUE((run).record.window) << "the game's window did not open\n"   \
                                         << (run).child.err;                     \
        ASSERT_TRUE((run).record.session) << "the rollback session did not link\n" \
                                          << (run).child.err;                    \
        ASSERT_FALSE(host_loop_unavailable(setup, (run)))                        \
            << "the loop choice ignores VORNAX_ROM_LOOP";                        \
    } while (0)

// The level's camera as the game lays one out, at rest: its behaviour after a
// split tick is the camera's own.
void* camera_record() {
    alignas(16) static u8 record[sizeof(Camera)];
    std::memset(record, 0, sizeof record);
    const u32 table = camera_table().address();
    std::memcpy(record, &table, sizeof table);
    return record;
}

using Ev = std::pair<int, int>;

// The events of one pass (1-based): from its hotkeys step to the next one.
std::vector<Ev> pass_events(const EventLog& log, int pass) {
    std::vector<Ev> out;
    int seen = 0;
    for (int i = 0; i < log.count; ++i) {
        if (log.kinds[i] == kEvHotkeys) ++seen;
        if (seen == pass) out.emplace_back(log.kinds[i], log.values[i]);
        if (seen > pass) break;
    }
    return out;
}

// Only the kinds asked for, and repeated idle turns counted once.
std::vector<Ev> only(const std::vector<Ev>& events, std::initializer_list<int> kinds) {
    std::vector<Ev> out;
    for (const Ev& e : events) {
        bool wanted = false;
        for (int k : kinds) wanted |= e.first == k;
        if (!wanted) continue;
        if (e.first == kEvIdleTurn && !out.empty() && out.back().first == kEvIdleTurn) continue;
        out.push_back(e);
    }
    return out;
}

std::vector<int> values_of(const EventLog& log, Event kind) {
    std::vector<int> out;
    for (int i = 0; i < log.count; ++i)
        if (log.kinds[i] == kind) out.push_back(log.values[i]);
    return out;
}

int index_of(const std::vector<Ev>& events, int kind) {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].first == kind) return static_cast<int>(i);
    return -1;
}

// ---- One pass ----

TEST(FrameLoop, APassRunsItsStepsInTheirOrder) {
    LoopSetup setup;
    setup.budget = 2;
    setup.script.key_words[0] = 0x0003;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    std::vector<Ev> first = pass_events(run.record.log, 1);
    EXPECT_THAT(only(first, {kEvHotkeys, kEvHostInput, kEvKeyWords, kEvGxResetArm, kEvKeyRead,
                             kEvOwnerInput, kEvPadStore, kEvFrameProbes, kEvK1Frame, kEvClockStep, kEvRender,
                             kEvEditor, kEvRollback, kEvFrameFoot, kEvRomSleep, kEvIdleTurn, kEvSound}),
                ElementsAre(Ev{kEvHotkeys, 0}, Ev{kEvHostInput, 0}, Ev{kEvKeyWords, 3}, Ev{kEvGxResetArm, 2}, Ev{kEvKeyRead, 0x17}, Ev{kEvOwnerInput, 0},
                            Ev{kEvPadStore, (3 << 16) | 3}, Ev{kEvFrameProbes, 0}, Ev{kEvK1Frame, 1},
                            Ev{kEvClockStep, 0}, Ev{kEvRender, 0}, Ev{kEvEditor, 0}, Ev{kEvRollback, 0},
                            Ev{kEvFrameFoot, 0}, Ev{kEvRomSleep, 0}, Ev{kEvIdleTurn, 7}, Ev{kEvSound, 7}));
    EXPECT_EQ(run.record.frame_after, 2);
    EXPECT_EQ(lines_with(run.child.err, "[b5input] phase 0x15 func_0201ffcc: data_0209e64c=").size(), 1u);
    EXPECT_THAT(run.child.err, HasSubstr(" key=0003\n"));
}

TEST(FrameLoop, TheEmptyRunEndsAfterItsBudgetWithTheListPassAsItsTick) {
    LoopSetup setup;
    setup.empty = true;
    setup.budget = 4;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    const EventLog& log = run.record.log;
    EXPECT_THAT(values_of(log, kEvRender), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(log.count_of(kEvK1Frame), 0);
    EXPECT_THAT(values_of(log, kEvListWalk),
                ElementsAreArray({0x14, 0x22, 0x33, 0x14, 0x22, 0x33, 0x14, 0x22, 0x33, 0x14, 0x22, 0x33}));
    EXPECT_EQ(log.count_of(kEvRomSleep), 4);
    std::vector<int> turns = values_of(log, kEvIdleTurn);
    EXPECT_GE(turns.size(), 4u);
    for (int phase : turns) EXPECT_EQ(phase, 7) << "the pump runs inside the frame-foot sleep";
    EXPECT_EQ(data_0209d4f0(), 0) << "parent's copy is untouched";
}

// The perf trace over a run of the loop: one row per frame in perf_frames.tsv,
// every frame a level frame, then the summary and the milestones.
TEST(FrameLoop, WithThePerfTraceEveryFrameIsOneRowAndTheSummaryFollows) {
    TempDir dir;
    LoopSetup setup;
    setup.env["VORNAX_PERF_TRACE"] = "1";
    setup.perf_folder = dir.path();
    setup.empty = true;
    setup.budget = 12;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    std::vector<std::string> rows;
    {
        std::istringstream lines(dir.read("perf_frames.tsv"));
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 13u) << dir.read("perf_frames.tsv");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::size_t tab = rows[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << rows[i];
        EXPECT_EQ(rows[i].substr(tab + 1, rows[i].find('\t', tab + 1) - tab - 1), "0") << "frame kind of " << rows[i];
    }
    EXPECT_THAT(run.child.err, HasSubstr("[perf] 12 frames; stage  median  p95  mean (ms)\n"));
    EXPECT_THAT(run.child.err, HasSubstr("[perf]   WALL "));
    EXPECT_THAT(run.child.err, HasSubstr("[perf]   pace "));
    EXPECT_THAT(run.child.err, HasSubstr("first level frame"));
    EXPECT_THAT(run.child.err, HasSubstr(" exit "));
}

// ---- How the loop ends ----

TEST(FrameLoop, AQuitPostedDuringAFrameEndsTheLoopAtTheNextPass) {
    LoopSetup setup;
    setup.script.quit_at_render = 2;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    const EventLog& log = run.record.log;
    EXPECT_EQ(log.count_of(kEvRender), 2);
    EXPECT_EQ(log.count_of(kEvFrameFoot), 2) << "the frame of the decision completes";
    EXPECT_EQ(log.count_of(kEvHotkeys), 2) << "the third pass ends at its message pump";
}

// The versus rules run after every tick: a match whose clock is out ends on
// the first pass, keeps the result on screen for the grace window and then
// quits through the loop's own message.
TEST(FrameLoop, AVersusMatchEndsAfterItsGraceWindowThroughTheQuitMessage) {
    LoopSetup setup;
    setup.env["VORNAX_VS_END_GRACE"] = "2";
    setup.versus_clock_out = true;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    EXPECT_EQ(run.record.log.count_of(kEvRender), 3) << "the end frame and the two of the grace window";
    EXPECT_EQ(lines_with(run.child.err, "TIME UP: the match clock reached zero").size(), 1u) << run.child.err;
    EXPECT_EQ(lines_with(run.child.err, "[vs] MATCH OVER f").size(), 1u) << run.child.err;
    EXPECT_THAT(run.child.err, HasSubstr("exit code 0"));
}

TEST(FrameLoop, TheSceneHarnessBudgetEndsTheLoopAtPassNPlusOne) {
    LoopSetup setup;
    setup.env["DISPLAY"] = "";  // headless
    setup.env["VORNAX_SCENE_FRAMES"] = "3";
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    EXPECT_EQ(run.record.log.count_of(kEvRender), 3);
    EXPECT_EQ(run.record.log.count_of(kEvHotkeys), 3);
}

// A budget that is not a positive number is the harness's default.
TEST(FrameLoop, AHeadlessRunWithoutABudgetOfItsOwnEndsAtTheHarnessDefault) {
    LoopSetup setup;
    setup.env["DISPLAY"] = "";
    setup.env["VORNAX_SCENE_FRAMES"] = "0";
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    EXPECT_EQ(run.record.frame_after, 300) << "one frame a pass, 300 passes";
}

// On a screen, a run that names no frame budget is a played game: the
// harness's default is not asked, and the loop runs on until its quit
// message; one that names a budget keeps it.
TEST(FrameLoop, OnAScreenOnlyANamedBudgetEndsTheLoop) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "VORNAX_SCENE_FRAMES set" : "no budget named");
        LoopSetup setup;
        setup.env["DISPLAY"] = ":7";
        if (named) setup.env["VORNAX_SCENE_FRAMES"] = "3";
        setup.script.quit_at_render = 5;
        LoopRun run = run_loop(setup);
        EXPECT_RAN(run);
        EXPECT_EQ(run.record.result, 0);
        EXPECT_EQ(run.record.log.count_of(kEvRender), named ? 3 : 5);
    }
}

TEST(FrameLoop, ASelfTestEndsAtItsFrameCount) {
    TempDir folder;
    LoopSetup setup;
    setup.state.selftest_frames = 3;
    setup.folder = folder.path();
    LoopRun run = run_loop(setup);
    EXPECT_EQ(run.child.exit_code, 0) << run.child.err;
    ASSERT_TRUE(run.record.console) << "no console ranges here";
    EXPECT_EQ(run.record.log.count_of(kEvSelftestEnd), 1);
    EXPECT_EQ(run.record.log.count_of(kEvRender), 3);
    // The self-test's own end: its line, its picture and the exit from inside the frame.
    EXPECT_THAT(run.child.out, HasSubstr("selftest: 3 frames, pos=(0, 0, 0)\n"));
    EXPECT_TRUE(folder.exists(kSelftestPicture)) << run.child.err;
    EXPECT_THAT(run.child.err, HasSubstr("[r3b] B8: the run ends with exit(0) from inside the frame"));
    EXPECT_THAT(run.child.err, HasSubstr("[snd] sound init: ")) << "the frame's sound drain starts the sound";
}

// ---- The tick ----

struct TickCase {
    const char* name;
    ChildEnv env;
    bool spawn;
    bool old_camera;
    long selftest_frames;
    std::vector<int> whole_by_pass;  // 1 whole-frame tick, 0 split tick
    int camera_behaviours;           // after split ticks, with a camera
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TickChoice : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickChoice, WholeFrameOnlyWhenNothingAsksForTheSplit) {
    const TickCase& c = GetParam();
    LoopSetup setup;
    setup.env = c.env;
    setup.budget = 2;
    setup.state.spawn = c.spawn;
    setup.state.old_camera = c.old_camera;
    setup.state.selftest_frames = c.selftest_frames;
    setup.state.camera = camera_record();
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    for (int pass = 1; pass <= 2; ++pass) {
        std::vector<Ev> events = pass_events(run.record.log, pass);
        bool whole = index_of(events, kEvK1Frame) >= 0;
        int walks = static_cast<int>(only(events, {kEvListWalk}).size());
        EXPECT_EQ(whole, c.whole_by_pass[pass - 1] == 1) << "pass " << pass;
        EXPECT_EQ(walks, whole ? 0 : 3) << "pass " << pass;
    }
    EXPECT_EQ(run.record.log.count_of(kEvCameraBehavior), c.camera_behaviours);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TickChoice,
    ::testing::Values(TickCase{"default", {}, true, false, 0, {1, 1}, 0},
                      TickCase{"k1_split", {{"VORNAX_K1_SPLIT", "1"}}, true, false, 0, {0, 0}, 2},
                      TickCase{"no_actors", {{"VORNAX_NO_ACTORS", "1"}}, true, false, 0, {0, 0}, 2},
                      TickCase{"old_camera", {}, true, true, 0, {0, 0}, 0},
                      TickCase{"no_spawn", {}, false, false, 0, {0, 0}, 2},
                      TickCase{"selftest_first_pass", {}, true, false, 100, {0, 1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A rollback session ----

// The ring of a session linked on loopback rewinds three rounds at frame 6,
// as VORNAX_ROLLBACK_FORCE tells it, and replays them through the loop's own
// passes. The budget counts the frames played, a replayed one once: eleven
// frames, three of them twice, are fourteen passes.
LoopSetup rewinding_session(int salt) {
    LoopSetup setup;
    setup.env = {{"VORNAX_ROLLBACK_FORCE", "6:3"}, {"VORNAX_ROLLBACK_BUDGET_MS", "0"}, {"VORNAX_HOST_ARENA_MB", "1"}};
    setup.rollback_salt = salt;
    setup.budget = 11;
    setup.state.spawn = true;
    setup.state.camera = camera_record();
    return setup;
}

// A replayed pass runs the split tick, with no host frame pass; its online
// window is its stage 7, in which the session step and state sync's frame
// step both fall: stage 7 is recorded after state sync's step ran.
TEST(FrameLoop, AReplayedPassRunsTheSplitTickAndItsStageSevenTimesStateSyncsStep) {
    const LoopSetup setup = rewinding_session(61);
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    // Each pass's head marks the frame's start (before the pass's hotkeys),
    // saying whether it replays.
    const std::vector<int> marks = values_of(run.record.log, kEvReplayMark);
    ASSERT_EQ(marks.size(), 14u);
    int replays = 0;
    for (int pass = 1; pass <= 14; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<Ev> events = pass_events(run.record.log, pass);
        const bool whole = index_of(events, kEvK1Frame) >= 0;
        const int walks = static_cast<int>(only(events, {kEvListWalk}).size());
        if (marks[static_cast<std::size_t>(pass - 1)] == 0) {
            EXPECT_TRUE(whole);
            EXPECT_EQ(walks, 0);
            continue;
        }
        ++replays;
        EXPECT_FALSE(whole);
        EXPECT_EQ(walks, 3);
        const std::vector<Ev> online = only(events, {kEvSyncFrame, kEvReplayStage});
        int stage7 = -1;
        for (std::size_t i = 0; i < online.size(); ++i)
            if (online[i] == Ev{kEvReplayStage, 7}) stage7 = static_cast<int>(i);
        const int sync = index_of(online, kEvSyncFrame);
        ASSERT_GE(sync, 0);
        ASSERT_GE(stage7, 0);
        EXPECT_LT(sync, stage7);
        // The scene tree is walked once, in the tick, before state sync's step
        // (and its state hash), where a live frame's whole tick walks it.
        const std::vector<Ev> order = only(events, {kEvTreeWalk, kEvSyncFrame});
        EXPECT_EQ(only(events, {kEvTreeWalk}).size(), 1u);
        EXPECT_GE(index_of(order, kEvTreeWalk), 0);
        EXPECT_LT(index_of(order, kEvTreeWalk), index_of(order, kEvSyncFrame));
    }
    EXPECT_EQ(replays, 3) << "the three rounds of the rewind\n" << run.child.err;
}

// The online step after the camera runs the versus probe with the pass's frame
// number: one session line and sixteen slot lines a pass, the level's entrance
// count once.
TEST(FrameLoop, TheVersusProbeRunsOnceAPassWithTheFrameNumber) {
    for (const bool on : {false, true}) {
        LoopSetup setup;
        setup.budget = 3;
        if (on) setup.env["VORNAX_VS_PROBE"] = "1";
        LoopRun run = run_loop(setup);
        EXPECT_RAN(run);
        const std::vector<std::string> sessions = lines_with(run.child.err, "[vs] f");
        if (!on) {
            EXPECT_TRUE(sessions.empty()) << run.child.err;
            continue;
        }
        const std::vector<std::string> heads = lines_with(run.child.err, " count=");
        ASSERT_EQ(heads.size(), 3u) << run.child.err;
        for (int f = 0; f < 3; ++f) {
            // One player: seat 0 takes part, the seats above the count stand aside.
            EXPECT_THAT(heads[f], HasSubstr("[vs] f" + std::to_string(f) + " count=1 me=0 live=1,0,0,0"));
            EXPECT_EQ(lines_with(run.child.err, "[vs] f" + std::to_string(f) + " slot").size(), 16u);
        }
        EXPECT_EQ(lines_with(run.child.err, "[vs] entrance records on this level: ").size(), 1u);
    }
}

TEST(FrameLoop, WithTheDebugMenuOpenTheFrameCounterAdvancesButNotTheGameClock) {
    LoopSetup setup;
    setup.budget = 3;
    setup.state.menu_open = true;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    const EventLog& log = run.record.log;
    EXPECT_THAT(values_of(log, kEvRender), ElementsAre(0, 1, 2));
    EXPECT_EQ(run.record.frame_after, 3);
    EXPECT_EQ(log.count_of(kEvClockStep), 0);
    EXPECT_EQ(log.count_of(kEvK1Frame) + log.count_of(kEvListWalk), 0) << "no tick";
}

TEST(FrameLoop, MenuAtOpensTheDebugMenuAtItsFrame) {
    LoopSetup setup;
    setup.budget = 4;
    setup.state.menu_at = 2;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_TRUE(run.record.menu_open_after);
    EXPECT_EQ(run.record.log.count_of(kEvClockStep), 2);
}

// ---- The frame foot ----

struct FootCase {
    const char* name;
    ChildEnv env;
    std::vector<int> rom_sleeps_by_pass;
    bool sound_before_foot;
    std::vector<int> pump_at_phase_7_by_pass;  // 1: the pump runs inside a sleep at phase 7
};
void PrintTo(const FootCase& c, std::ostream* os) { *os << c.name; }

class FrameFoot : public ::testing::TestWithParam<FootCase> {};

TEST_P(FrameFoot, EndsTheFrameByTheLoopChoice) {
    const FootCase& c = GetParam();
    LoopSetup setup;
    setup.env = c.env;
    setup.budget = 3;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    for (int pass = 1; pass <= 3; ++pass) {
        std::vector<Ev> events = pass_events(run.record.log, pass);
        EXPECT_EQ(static_cast<int>(only(events, {kEvRomSleep}).size()), c.rom_sleeps_by_pass[pass - 1])
            << "pass " << pass;
        int sound = index_of(events, kEvSound), foot = index_of(events, kEvFrameFoot);
        ASSERT_GE(sound, 0);
        EXPECT_EQ(sound < foot, c.sound_before_foot) << "pass " << pass;
        EXPECT_GE(index_of(events, kEvIdleTurn), 0) << "every frame foot runs the pump";
        for (const Ev& e : only(events, {kEvIdleTurn}))
            EXPECT_EQ(e.second == 7, c.pump_at_phase_7_by_pass[pass - 1] == 1) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Feet, FrameFoot,
    ::testing::Values(
        FootCase{"cartridge_loop", {}, {1, 1, 1}, false, {1, 1, 1}},
        FootCase{"host_loop", {{"VORNAX_ROM_LOOP", "0"}}, {0, 0, 0}, true, {0, 0, 0}},
        FootCase{"host_loop_ignores_no_probe", {{"VORNAX_ROM_LOOP", "0"}, {"VORNAX_R3D_WAIT_PROBE", "-3"}}, {0, 0, 0},
                 true, {0, 0, 0}},
        FootCase{"sound_phase9_zero", {{"VORNAX_R3E_SOUND_PHASE9", "0"}}, {1, 1, 1}, true, {1, 1, 1}},
        FootCase{"sound_phase9_other", {{"VORNAX_R3E_SOUND_PHASE9", "00"}}, {1, 1, 1}, false, {1, 1, 1}},
        FootCase{"wait_probe", {{"VORNAX_R3D_WAIT_PROBE", "2"}}, {0, 0, 1}, false, {0, 0, 1}},
        FootCase{"sleep_probe", {{"VORNAX_R3D_SLEEP_PROBE", "1"}}, {0, 1, 1}, false, {1, 1, 1}},
        FootCase{"sleep_probe_in_the_host_loop", {{"VORNAX_ROM_LOOP", "0"}, {"VORNAX_R3D_SLEEP_PROBE", "1"}},
                 {0, 0, 0}, true, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameLoop, TheHostLoopRunsOneIdleTurnPerFrame) {
    LoopSetup setup;
    setup.env = {{"VORNAX_ROM_LOOP", "0"}};
    setup.budget = 3;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.log.count_of(kEvIdleTurn), 3);
}

// ---- Alarms ----

struct AlarmRecord {
    bool console;
    int result;
    int fired;
    u64 due;            // the alarm's fire tick
    u64 tick_at_fire;   // the tick its handler saw
};

void alarm_rang(void* record) {
    auto* r = static_cast<AlarmRecord*>(record);
    ++r->fired;
    r->tick_at_fire = OS_ReadTick64();
}

OsAlarm g_alarm;
AlarmRecord g_alarm_record;  // in the image of the program: the alarm's argument is a 32-bit word

// The game's alarms count on timer 1, which the frame loop moves on beside
// timer 0: an alarm set 100 ms ahead rings once, in the pass that reaches it.
TEST(FrameLoop, AnAlarmRingsInTheRunningLoop) {
    AlarmRecord r{};
    ChildRun child = run_child({}, r, [](AlarmRecord& out) {
        out.console = child_console_ready();
        if (!out.console) return;
        static FakeClock clock;
        install_pump(clock);
        game_frame_divider() = 2;
        irq_table()[0] = test_vblank;
        io_write(kRegIme, 1, 4);
        tick_init();
        alarm_init();
        const u64 ahead = 100ull * 33514 / 64;  // 100 ms in ticks
        alarm_set(&g_alarm, ahead, &alarm_rang, &g_alarm_record);
        g_alarm_record.due = g_alarm.fire;
        static StartupState state;
        g_alarm_record.result = frame_loop_run_budget(state, 6);
        g_alarm_record.console = true;
        out = g_alarm_record;
    });
    ASSERT_EQ(child.exit_code, 0) << child.err;
    ASSERT_TRUE(r.console) << "no console ranges here\n" << child.err;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.fired, 1) << child.err;
    EXPECT_GE(r.tick_at_fire, r.due);
    const u64 one_pass = 2 * 560190 / 64;  // a pass moves the tick by two frames
    EXPECT_LT(r.tick_at_fire - r.due, one_pass);
}

// ---- The fatal halt ----

struct HaltRecord {
    bool console;
    bool keyboard;
    EventLog log;
};

// The game halts in the render of the first pass. Each frame of the halt pumps
// the messages and builds the key word from the keys the player holds, which
// the halt's watch finds in the key register on its next frame. C is L in the
// console camera mode, so the player can press the sequence that opens the
// error screen (L, R, Left and A; Down and B; Start and Select) and then the
// reset (L, R, Select and Start), which leaves the halt through the game's
// soft reset. Without the reset the player's closing of the window ends the run.
TEST(FrameLoop, TheFatalHaltReadsTheKeysEveryFrameAndItsResetComboLeavesIt) {
    struct Case {
        const char* name;
        u16 keys[8];
        int states[6];  // the watch's state after it read keys 1 to 6
        bool reset;
    };
    static const Case cases[] = {
        {"the reset", {0, 0x321, 0, 0x082, 0, 0x00C, 0, 0x30C}, {1, 2, 3, 4, 5, 6}, true},
        {"R, Select and Start without L", {0, 0x321, 0, 0x082, 0, 0x00C, 0, 0x10C}, {1, 2, 3, 4, 5, 6}, false},
        {"no sequence first", {0, 0x001, 0x003, 0x121, 0x082, 0x00C, 0x10C, 0x30C}, {0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HaltRecord r{};
        ChildRun child = run_child({}, r, [&c](HaltRecord& out) {
            out.console = child_console_ready();
            out.keyboard = keyboard_attach();
            if (!out.console || !out.keyboard) return;
            static FakeClock clock;
            install_pump(clock);
            halt_service_install();
            game_frame_divider() = 2;
            g_script = Script{};
            g_script.halt_at_render = 1;
            for (int i = 0; i < 8; ++i) g_script.key_words[i] = c.keys[i];
            g_script.close_at_pump = 10;
            g_log = &out.log;
            irq_table()[0] = test_vblank;
            static StartupState state;
            frame_loop_run_budget(state, 3);
        });
        ASSERT_TRUE(r.console) << "no console ranges here\n" << child.err;
        ASSERT_TRUE(r.keyboard) << "no system events here\n" << child.err;
        EXPECT_EQ(child.exit_code, 0) << child.err;
        const std::string reset = "[boot_hw] the game asked for its soft reset";
        const std::string closed = "[halt] the window was closed while the game sat in its fatal halt; quitting";
        if (c.reset) {
            EXPECT_THAT(child.err, HasSubstr(reset));
            EXPECT_THAT(child.err, Not(HasSubstr(closed)));
        } else {
            EXPECT_THAT(child.err, Not(HasSubstr(reset)));
            EXPECT_THAT(child.err, HasSubstr(closed));
        }
        // The key words come from the host's own builder: one in the pass and
        // one in each halt frame, the keys the player held.
        const std::vector<int> words = values_of(r.log, kEvKeyWords);
        ASSERT_GE(words.size(), 8u) << child.err;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], c.keys[i]) << "key word " << i;
        // Each pump notes what the watch read on the frame before and the
        // state it is in.
        const std::vector<int> pumps = values_of(r.log, kEvPump);
        ASSERT_GE(pumps.size(), 8u);
        for (int n = 3; n <= 8; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(pumps[n - 1] & 0xFFFF, c.keys[n - 2]) << "the watch read the keys of the frame before";
            EXPECT_EQ(pumps[n - 1] >> 16, c.states[n - 3]);
        }
    }
}

// ---- Rollback, soft reset, focus and keys ----

// The ring's rewind sets the frame counter back in the pass that asked for it:
// the next pass renders the frame after the snapshot's, and the frame-number
// cross-check follows the rewind.
TEST(FrameLoop, ARollbackRewindReanchorsInTheSamePass) {
    const LoopSetup setup = rewinding_session(62);
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0) << "the cross-check followed the rewind";
    EXPECT_THAT(values_of(run.record.log, kEvRollback), ElementsAre(0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(values_of(run.record.log, kEvRender), ElementsAre(0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(run.record.frame_after, 11);
}

struct SoftResetCase {
    const char* name;
    long selftest_frames;
    int relaunch_result;
    const char* line;
    int relaunches;
};
void PrintTo(const SoftResetCase& c, std::ostream* os) { *os << c.name; }

class SoftReset : public ::testing::TestWithParam<SoftResetCase> {};

TEST_P(SoftReset, IsAnsweredOnceWithAQuitMessage) {
    const SoftResetCase& c = GetParam();
    LoopSetup setup;
    setup.script.soft_reset_latch = 1;
    setup.script.relaunch_result = c.relaunch_result;
    setup.state.selftest_frames = c.selftest_frames;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(run.record.result, 0);
    EXPECT_EQ(run.record.log.count_of(kEvRender), 1) << "the quit message ends the loop at the next pass";
    EXPECT_THAT(run.child.err, HasSubstr("[loopin2] f0 soft reset: the ROM's latch is up and its clears ran this "
                                         "frame; its fade cannot step on this port (data_0208eacc slot 2 is trapped), "
                                         "so the level loop answers it as a return to the front door\n"));
    EXPECT_THAT(run.child.err, HasSubstr(c.line));
    EXPECT_EQ(run.record.log.count_of(kEvRelaunch), c.relaunches);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SoftReset,
    ::testing::Values(
        SoftResetCase{"selftest", 100, 1,
                      "[loopin2] soft reset: no successor: this run is a 100-frame selftest, which has no window to "
                      "hand over\n",
                      0},
        SoftResetCase{"relaunched", 0, 1,
                      "[loopin2] soft reset: started the game again at its front door (the title), this process is "
                      "quitting\n",
                      1},
        SoftResetCase{"relaunch_failed", 0, 0,
                      "[loopin2] soft reset: could not start the front door (win32 5): quitting anyway, which lands "
                      "the player back in the launcher\n",
                      1}),
    [](const auto& info) { return std::string(info.param.name); });

// The game's window on an X server of its own: the player takes the focus off
// it before the second pass and gives it back before the third.
// The X server points this process at itself while it lives; the cases after
// this one find the environment they had before.
class DisplayKept {
public:
    DisplayKept() {
        for (int i = 0; i < 3; ++i)
            if (const char* v = env_get(kNames[i])) kept_[i] = v, had_[i] = true;
    }
    ~DisplayKept() {
        for (int i = 0; i < 3; ++i)
            if (had_[i])
                env_set(kNames[i], kept_[i].c_str());
            else
                env_unset(kNames[i]);
    }

private:
    static constexpr const char* kNames[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::string kept_[3];
    bool had_[3] = {};
};

TEST(FrameLoop, RegainingFocusMarksTheKeysHeldOutsideSelfTests) {
    const DisplayKept kept;
    XServer x(900, 700);
    ASSERT_TRUE(x.ok()) << x.error();
    for (long selftest : {0L, 100L}) {
        LoopSetup setup;
        setup.env["SDL_VIDEODRIVER"] = "x11";
        setup.window = true;
        setup.budget = 4;
        setup.script.focus_away_at_pump = 2;
        setup.state.selftest_frames = selftest;
        LoopRun run = run_loop(setup);
        EXPECT_RAN(run);
        EXPECT_TRUE(run.record.focus_moves) << "a move of the focus did not reach the window\n" << run.child.err;
        EXPECT_EQ(run.record.log.count_of(kEvMarkHeld), selftest ? 0 : 1) << "selftest " << selftest;
        if (!selftest) {
            // The head of pass 3 (before its hotkeys) found the focus back.
            const EventLog& log = run.record.log;
            int hotkeys = 0, third = -1;
            for (int i = 0; i < log.count && third < 0; ++i)
                if (log.kinds[i] == kEvHotkeys && ++hotkeys == 3) third = i;
            ASSERT_GT(third, 0);
            EXPECT_EQ(log.kinds[third - 1], kEvMarkHeld);
        }
    }
}

TEST(FrameLoop, KeyWordsReachThePadRecordAndTheHistoryRing) {
    LoopSetup setup;
    setup.budget = 3;
    setup.script.key_words[0] = 0x0001;
    setup.script.key_words[1] = 0x0003;
    setup.script.key_words[2] = 0x0002;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_THAT(values_of(run.record.log, kEvPadStore), ElementsAre((1 << 16) | 1, (3 << 16) | 2, (2 << 16) | 0));
    EXPECT_EQ(run.record.history[0], 1);
    EXPECT_EQ(run.record.history[1], 3);
    EXPECT_EQ(run.record.history[2], 2);
    EXPECT_EQ(run.record.history_index, 3u);
    EXPECT_EQ(run.record.history_latest, 2);
}

TEST(FrameLoop, TheStarSaveDialogsKeyStepRunsOnTheGamesKeysBeforeThePadRecord) {
    LoopSetup setup;
    setup.budget = 2;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        // The pass's key steps, before its render (whose 2D layers ask the
        // dialog's state too).
        std::vector<Ev> head = pass_events(run.record.log, pass);
        const int render = index_of(head, kEvRender);
        ASSERT_GE(render, 0);
        head.resize(static_cast<std::size_t>(render));
        const std::vector<Ev> events = only(head, {kEvOwnerInput, kEvClearKeys, kEvPadStore});
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].first, kEvOwnerInput);
        EXPECT_EQ(events[1].first, kEvClearKeys);
        EXPECT_EQ(events[2].first, kEvPadStore);
    }
}

struct KeyPathCase {
    const char* name;
    bool fanout;
    bool transport;
    std::vector<int> key_read_phases;
    int owner_inputs;
    int pad_stores;
};
void PrintTo(const KeyPathCase& c, std::ostream* os) { *os << c.name; }

class KeyPaths : public ::testing::TestWithParam<KeyPathCase> {};

TEST_P(KeyPaths, FollowTheSessionKind) {
    const KeyPathCase& c = GetParam();
    LoopSetup setup;
    setup.budget = 1;
    setup.env["VORNAX_COMMS_FANOUT"] = c.fanout ? "1" : "0";
    setup.script.transport = c.transport;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(values_of(run.record.log, kEvKeyRead), c.key_read_phases);
    EXPECT_EQ(run.record.log.count_of(kEvOwnerInput), c.owner_inputs);
    EXPECT_EQ(run.record.log.count_of(kEvPadStore), c.pad_stores);
}

INSTANTIATE_TEST_SUITE_P(Sessions, KeyPaths,
                         ::testing::Values(KeyPathCase{"solo", false, false, {0x17}, 1, 1},
                                           KeyPathCase{"fanout_only", true, false, {0x17}, 1, 1},
                                           KeyPathCase{"transport", false, true, {}, 0, 1},
                                           KeyPathCase{"transport_fanout", true, true, {0x17}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Player lines ----

TEST(FrameLoop, PlayLogLinesFollowThePlayersChanges) {
    alignas(16) static unsigned char record[sizeof(Player)];
    static u32 state_record[3] = {0xABCD};
    auto* player = reinterpret_cast<Player*>(record);
    player->mCurrentState = reinterpret_cast<Player::State*>(state_record);
    player->position = Vec3{0x1000, 0x2800, -0x3000};
    player->horzSpeed = 5;
    player->velocity.y = -6;
    player->mFloorPath = 255;
    LoopSetup setup;
    setup.budget = 3;
    setup.state.player = player;
    LoopRun run = run_loop(setup);
    EXPECT_RAN(run);
    EXPECT_EQ(lines_with(run.child.err, "[st] ").size(), 1u);
    EXPECT_THAT(run.child.err, HasSubstr("[st] f0 0000abcd pos=(1.0,2.5,-3.0) spd=5 vy=-6\n"));
    EXPECT_EQ(lines_with(run.child.err, "[fx] ").size(), 1u);
    EXPECT_THAT(run.child.err, HasSubstr("[fx] f0 pos=(1.0,2.5,-3.0) camang=0\n"));
    EXPECT_THAT(run.child.err, Not(HasSubstr("[in] ")));
}

}  // namespace
