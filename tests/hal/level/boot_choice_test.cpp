// The boot choice on the real program (built from the synthetic tables, run as
// a child in a folder of its own): each switch picks its road, told apart by
// the lines that road prints. A scene or a level the user names that this
// build does not host ends with a line naming the switch and code 2; the
// roads without spawn (the legacy boot among them) make the host's own Player
// and camera and run the level loop; none of these ends is an abort, and none
// leaves a crash or exit report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "render/input/input_services.h"
#include "render/twod/twod_services.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "tests/support/boot_fixture.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/build_paths.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/level_road.h"
#include "tests/support/synthetic_set.h"

namespace {

VornaxRun boot(const std::map<std::string, std::string>& env, int timeout_seconds = 60) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(dir, env);
    o.timeout_seconds = timeout_seconds;
    return run_vornax(o);
}

// The window layer's first line when a window opens.
constexpr const char* kWindow = "[win] work area ";
// The level road builds the Stage, boots the level in it, stands the
// entrance's Player there and runs the level's frame loop (300 frames when no
// budget is given).
constexpr const char* kLevelRoad = "[rom-frame] level loop: ";
const std::string kLevelFrames = level_frames_line(300);
// A road without spawn runs the level loop's 300 frames as split ticks.
constexpr const char* kSplitFrames = "frames ROM 0 / host split 300 / ";

std::string not_hosted(int scene) {
    const std::string n = std::to_string(scene);
    return "[scene] VORNAX_SCENE=" + n + ": scene " + n + " is not a hosted scene. Hosted:";
}
// The title (whose profile record the synthetic game data holds) ran its frames.
std::string title_ran(int frames) {
    return "[scene] " + std::to_string(frames) + " frames of scene 1 (SCENE_TITLE), clean\n";
}
// Exit code of a run that never ends by itself: the test stops it.
constexpr int kEndless = -1;

TEST(BootChoice, EachSwitchPicksItsRoad) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        int exit_code;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"no switch: the title in a window, until it is closed", {}, kEndless,
         {"[scene] presentation: ", kWindow, "[scene] 1 = SCENE_TITLE\n", "runs until the window closes"},
         {kLevelRoad, "FATAL"}},
        {"a frame budget alone: the title headless", {{"VORNAX_SCENE_FRAMES", "3"}}, 0, {title_ran(3)},
         {kWindow, kLevelRoad}},
        {"VORNAX_SCENE with a budget: that scene headless", {{"VORNAX_SCENE", "4"}, {"VORNAX_SCENE_FRAMES", "3"}}, 0,
         {"[scene] sublevel 6 -> course ", "[scene] 3 frames of scene 4 (SCENE_STAR_SELECT), clean\n"},
         {kWindow, kLevelRoad, "FATAL"}},
        {"VORNAX_SCENE=450: no class of that id; one line, only the hosted scenes listed",
         {{"VORNAX_SCENE", "450"}, {"VORNAX_SCENE_FRAMES", "3"}}, 2,
         {not_hosted(450) +
              " 0 (SCENE_BOOT) 1 (SCENE_TITLE) 2 (SCENE_DBGLVLSEL) 4 (SCENE_STAR_SELECT) 5 (SCENE_MG_MENU) "
              "6 (SCENE_VS_MENU) 8 (SCENE_GAMEOVER) 360 (SCENE_MULTIBOOT) 361 (SCENE_MG_CUP) "
              "362 (SCENE_MG_MEMORY1) 363 (SCENE_MG_MEMORY2) 364 (SCENE_MG_SLOT1) 365 (SCENE_MG_SLOT3) "
              "366 (SCENE_MG_GARRO) 367 (SCENE_MG_BOOMBOX) 368 (SCENE_MG_PACHINKO) 369 (SCENE_MG_PACHINKO2) "
              "370 (SCENE_MG_BOMROOM) 371 (SCENE_MG_AMIDA) 372 (SCENE_MG_JUMP) 373 (SCENE_MG_JUMP2) "
              "374 (SCENE_MG_CURLING) 375 (SCENE_MG_CURLING2) 376 (SCENE_MG_SMARTBALL) 377 (SCENE_MG_SNOWBALL) "
              "378 (SCENE_MG_COIN) 379 (SCENE_MG_CARD) 380 (SCENE_MG_PANEL) 381 (SCENE_MG_MCARLO) "
              "382 (SCENE_MG_MCARLO2) 383 (SCENE_MG_ROULETTE) 384 (SCENE_MG_TRAMPOLINE) "
              "385 (SCENE_MG_TRAMPOLINE2) 386 (SCENE_MG_SQUIRMET) 387 (SCENE_MG_SPEKKSEEK) "
              "388 (SCENE_MG_LUCKYSTARS) 389 (SCENE_MG_ESP3D) 390 (SCENE_MG_FLOWER) -- not starting it\n"},
         {kWindow, kLevelRoad, "FATAL", "did not spawn"}},
        {"VORNAX_SCENE_WINDOW=1 with a budget: windowed",
         {{"VORNAX_SCENE", "1"}, {"VORNAX_SCENE_WINDOW", "1"}, {"VORNAX_SCENE_FRAMES", "3"}}, 0,
         {kWindow, title_ran(3)}, {kLevelRoad}},
        {"VORNAX_SCENE_WINDOW=0: headless, the minigame menu",
         {{"VORNAX_SCENE", "5"}, {"VORNAX_SCENE_WINDOW", "0"}, {"VORNAX_SCENE_FRAMES", "3"}}, 0,
         {"[scene] 3 frames of scene 5 (SCENE_MG_MENU)"},
         {kWindow, kLevelRoad, "FATAL", "is not in this game's data"}},
        {"the window self-test: headless, its picture named",
         {{"VORNAX_WINDOW_SELFTEST", "1"}}, 0,
         {"[scene] VORNAX_WINDOW_SELFTEST on the default title boot: the last frame goes to ambrel_selftest.bmp",
          "frames of scene 1 (SCENE_TITLE), clean\n"},
         {kWindow, kLevelRoad}},
        {"VORNAX_LEVEL: the level road, no scene run", {{"VORNAX_LEVEL", "1"}}, 0,
         {kLevelRoad, kLevelFrames, "[level] 1 = "}, {"[scene] presentation: ", "is not a hosted scene"}},
        {"VORNAX_BOOT_CLASSIC: the level road", {{"VORNAX_BOOT_CLASSIC", "1"}}, 0, {kLevelRoad, kLevelFrames},
         {"is not a hosted scene"}},
        {"VORNAX_BOOT_NOSPAWN: the level road without spawn, with the host's own Player",
         {{"VORNAX_LEVEL", "1"}, {"VORNAX_BOOT_NOSPAWN", "1"}}, 0,
         {"[level] 1 = ", kLevelRoad, kSplitFrames},
         {"is not a hosted scene", "FATAL", "could not be made"}},
        {"VORNAX_LEVEL=99: a level this build does not host", {{"VORNAX_LEVEL", "99"}}, 2,
         {"[boot] VORNAX_LEVEL=99: level 99 is not a hosted level. Hosted: 1 (", " -- not booting\n"},
         {kLevelRoad, "FATAL"}},
        {"VORNAX_LEVEL=6: a level with a row whose overlay the demo's data lacks", {{"VORNAX_LEVEL", "6"}}, 2,
         {"[boot] level 6 (ov014) is not in this game's data: it holds no image of the level's overlay. Hosted: 1 "
          "(ov009) 2 (ov010) 22 (ov030) 16 (ov024) 0 (ov008) -- not booting\n"},
         {kLevelRoad, "FATAL", "[level] 6 = "}},
        {"VORNAX_LEVEL=0: a carried overlay whose level header the demo's data does not hold",
         {{"VORNAX_LEVEL", "0"}}, 2,
         {"[stage] level 0 refused: the level header names more than eight areas\n",
          "[boot] level 0 cannot be booted: the level header was refused in this game's data -- not booting\n"},
         {kLevelRoad, "FATAL", "the entrance spawned no player"}},
        {"VORNAX_LEVEL=41: the one level with no overlay row", {{"VORNAX_LEVEL", "41"}}, 2,
         {"[boot] VORNAX_LEVEL=41: level 41 is not a hosted level. Hosted:"}, {kLevelRoad, "FATAL"}},
        {"VORNAX_LEVEL=abc: not a number (never the test map, level 0)", {{"VORNAX_LEVEL", "abc"}}, 2,
         {"[boot] VORNAX_LEVEL=\"abc\" is not a level number. Hosted:"}, {kLevelRoad, "FATAL"}},
        {"VORNAX_LEVEL empty", {{"VORNAX_LEVEL", ""}}, 2, {"[boot] VORNAX_LEVEL=\"\" is not a level number."},
         {kLevelRoad, "FATAL"}},
        {"VORNAX_LEVEL=3x: a number with more after it", {{"VORNAX_LEVEL", "3x"}}, 2,
         {"[boot] VORNAX_LEVEL=\"3x\" is not a level number."}, {kLevelRoad, "FATAL"}},
        {"VORNAX_LEGACY_BOOT with a level: no Stage, no level boot, the host's own Player",
         {{"VORNAX_LEGACY_BOOT", "1"}, {"VORNAX_LEVEL", "1"}}, 0, {kLevelRoad, kSplitFrames},
         {"[level] 1 = ", "FATAL", "is not a level number", "could not be made"}},
        {"VORNAX_VS_MAP=6 is map 2 (6 & 3), which is not mounted", {{"VORNAX_VS_MAP", "6"}}, 2,
         {"[vs] REFUSED: VS map 3 is level -1 (overlay -1), not mounted in this build -- not booting\n"},
         {"is not a hosted scene", kLevelRoad}},
    };
    for (const Case& c : cases) {
        const bool endless = c.exit_code == kEndless;
        VornaxRun run = boot(c.env, endless ? 20 : 60);
        EXPECT_EQ(run.timed_out, endless) << c.what;
        if (!endless) {
            EXPECT_EQ(run.exit_code, c.exit_code) << c.what << "\n" << run.err;
            EXPECT_EQ(run.signal, 0) << c.what;
        }
        // A refusal the program told is no crash: no report beside it.
        for (const std::string& file : run.files)
            EXPECT_TRUE(file.rfind("crash", 0) != 0 && file.rfind("exit.txt", 0) != 0 &&
                        file.rfind("vornax-crashes/", 0) != 0)
                << c.what << ": " << file;
        for (const std::string& line : c.present)
            EXPECT_NE(run.err.find(line), std::string::npos) << c.what << ": [" << line << "] missing\n" << run.err;
        for (const std::string& line : c.absent)
            EXPECT_EQ(run.err.find(line), std::string::npos) << c.what << ": [" << line << "] present\n" << run.err;
    }
}

// A scene number the user gives that no row hosts (a number past the table,
// the Stage's, which the level path builds) is the user's mistake: one line
// naming the switch and the hosted scenes, code 2, the exit as a told refusal
// (no crash or exit report) and the save as it was.
TEST(BootChoice, AVornaxSceneNoRowHostsIsRefusedWithOneLineAndCodeTwo) {
    for (const char* scene : {"450", "3", "99999"}) {
        SCOPED_TRACE(scene);
        TempDir dir;
        place_demo_cartridge(dir);
        place_demo_save(dir);
        const std::string save = dir.read("save/vornax.sav");
        VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE", scene}, {"VORNAX_SCENE_FRAMES", "3"}});
        o.timeout_seconds = 60;
        const VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_EQ(run.signal, 0);
        const std::string head = std::string("[scene] VORNAX_SCENE=") + scene + ": scene " + scene +
                                 " is not a hosted scene. Hosted: 0 (SCENE_BOOT) 1 (SCENE_TITLE) ";
        EXPECT_EQ(occurrences(run.err, head), 1) << run.err;
        EXPECT_EQ(occurrences(run.err, " is not a hosted scene"), 1) << "one line";
        EXPECT_NE(run.err.find(" 390 (SCENE_MG_FLOWER) -- not starting it\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("did not spawn"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("frames of scene"), std::string::npos) << "no frame ran";
        EXPECT_EQ(dir.read("save/vornax.sav"), save) << "the save is as it was";
        for (const std::string& file : run.files) {
            EXPECT_EQ(file.rfind("vornax-crashes/", 0), std::string::npos) << "no crash report: " << file;
            EXPECT_NE(file, "exit.txt") << "no silent-exit report";
        }
    }
}

// A scene boot brings the sub screen up for its run, unless the switch keeps
// the old behaviour.
TEST(BootChoice, ASceneBootBringsTheSubScreenUp) {
    for (const bool skip : {false, true}) {
        std::map<std::string, std::string> env = {{"VORNAX_SCENE", "4"}, {"VORNAX_SCENE_FRAMES", "2"}};
        if (skip) env["VORNAX_SUB_NO_SCENE_INIT"] = "1";
        VornaxRun run = boot(env);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const size_t armed = run.out.find("[sub] dual OAM armed");
        if (skip) {
            EXPECT_EQ(armed, std::string::npos) << run.out;
            EXPECT_NE(run.err.find("[sub] VORNAX_SUB_NO_SCENE_INIT=1: scene-path bring-up SKIPPED"), std::string::npos);
        } else {
            EXPECT_NE(armed, std::string::npos) << run.out;
            EXPECT_NE(run.out.find("[sub] panel ", armed), std::string::npos) << run.out;
        }
    }
}

}  // namespace

namespace {

// The cached choice: the scene number, the default title boot and the
// title-entry runs, for each environment.
TEST(BootChoice, TheSceneNumberAndTheTitleEntryRuns) {
    struct Case {
        ChildEnv env;
        int scene, default_title, title_entry;
    };
    const Case cases[] = {
        {{}, 1, 1, 1},
        {{{"VORNAX_SCENE", "1"}}, 1, 0, 0},
        {{{"VORNAX_SCENE", "1"}, {"VORNAX_TITLE_ENTRY", "1"}}, 1, 0, 1},
        {{{"VORNAX_SCENE", "1"}, {"VORNAX_TITLE_ENTRY", "0"}}, 1, 0, 0},
        {{{"VORNAX_SCENE", "4"}, {"VORNAX_STARSEL_ENTRY", "2"}}, 4, 0, 1},
        {{{"VORNAX_SCENE", "4"}}, 4, 0, 0},
        {{{"VORNAX_SCENE", "5"}, {"VORNAX_TITLE_ENTRY", "1"}}, 5, 0, 0},
        {{{"VORNAX_LEVEL", "3"}}, -1, 0, 0},
        {{{"VORNAX_VS_MAP", "1"}}, -1, 0, 0},
        {{{"VORNAX_BOOT_CLASSIC", ""}}, -1, 0, 0},
        {{{"VORNAX_LEVEL", "3"}, {"VORNAX_SCENE", "6"}}, 6, 0, 0},
    };
    for (const Case& c : cases) {
        Record r;
        ChildRun run = run_boot_child(c.env, r, [](Record& rec) {
            rec.values[0] = static_cast<u64>(static_cast<s64>(scene_index_from_env()) + 100);
            rec.values[1] = static_cast<u64>(default_title_boot());
            rec.values[2] = static_cast<u64>(title_entry_select());
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string what;
        for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
        EXPECT_EQ(static_cast<int>(r.values[0]) - 100, c.scene) << what;
        EXPECT_EQ(static_cast<int>(r.values[1]), c.default_title) << what;
        EXPECT_EQ(static_cast<int>(r.values[2]), c.title_entry) << what;
    }
}

// VORNAX_BOOT_FILE: one digit 0..2 on the default title boot, read once and
// taken out of the environment.
TEST(BootChoice, TheBootFileIsOneDigitOnTheDefaultTitleBoot) {
    struct Case {
        ChildEnv env;
        const char* line;
    };
    const Case cases[] = {
        {{{"VORNAX_BOOT_FILE", "1"}},
         "[boot-file] VORNAX_BOOT_FILE=1: the title presses that file's button once the file select is up\n"},
        {{{"VORNAX_BOOT_FILE", "3"}}, "[boot-file] VORNAX_BOOT_FILE=3: ignored (not a default title boot, or not 0..2)\n"},
        {{{"VORNAX_BOOT_FILE", "01"}}, "[boot-file] VORNAX_BOOT_FILE=01: ignored (not a default title boot, or not 0..2)\n"},
        {{{"VORNAX_BOOT_FILE", "1"}, {"VORNAX_SCENE", "1"}},
         "[boot-file] VORNAX_BOOT_FILE=1: ignored (not a default title boot, or not 0..2)\n"},
    };
    for (const Case& c : cases) {
        Record r;
        ChildRun run = run_boot_child(c.env, r, [](Record& rec) {
            boot_file_autopress(0);
            boot_file_autopress(1);
            rec.values[0] = env_present("VORNAX_BOOT_FILE");
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("[boot-file]"), run.err.rfind("[boot-file]")) << "read once";
        EXPECT_EQ(r.values[0], 0u) << "taken out of the environment";
    }
}

using ::testing::HasSubstr;

// The title waiting for a touch (top state 11, past its eighth frame) gets one
// at (128, 96) through the host's touch poll: the next stylus frame publishes
// the pen down there.
TEST(BootChoice, TheSkippedMenuTouchesTheWaitingTitle) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_SKIP_MENU", "1"}}, r, [](Record& rec) {
        auto* e = reinterpret_cast<title::TitleEngineRecord*>(fake_title_record());
        e->top = static_cast<title::StateCursor*>(low_alloc(16, 16, "test top cursor"));
        *e->top = {11, -1, 0, 11, 11, 8};
        boot_file_autopress(0);
        stylus_touch_frame();
        const u8* touch = game_touch_block();
        for (int i = 0; i < 4; ++i) rec.values[i] = touch[i];
        stylus_touch_frame();
        rec.values[4] = game_touch_block()[0];
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[skip-menu] f0: the title screen is waiting for a touch (top-state 11, its own frame 8)"));
    EXPECT_EQ(r.values[0], 1u) << "pen down";
    EXPECT_EQ(r.values[2], 128u);
    EXPECT_EQ(r.values[3], 96u);
    EXPECT_EQ(r.values[4], 0u) << "one touch: up on the frame after";
}

}  // namespace

