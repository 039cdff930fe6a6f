// The debug menu driven through its input step with keys and pad buttons, on a
// synthetic level-select table and a mount registry of the test's own: row
// wrap, the level row's skip past the current level on opening, refusals that
// keep the menu open with their status line, and relaunches caught by the
// spawn hook with exactly the child's environment, after which the parent
// prints its line and quits.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hal/level/level_boot.h"
#include "hal/level/level_mount.h"
#include "hal/online/comms_conductor.h"
#include "hal/savestate/savestate.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/pause_menu.h"
#include "host/debug_menu/debug_menu.h"
#include "host/debug_menu/debug_menu_services.h"
#include "host/startup/playlog.h"
#include "src/framework/actor.h"
#include "src/player/player_warp.h"
#include "host/frame/quit_message.h"
#include "host/startup/session.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "platform/spawn.h"
#include "render/input/host_key.h"
#include "render/input/pad.h"
#include "src/scenes/debug_level_select.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

extern char** environ;

// The session's fan-out, through the conductor's own switch: on for the cases
// that play a multiplayer session, off (no transport) otherwise.
static void set_fanout(bool on) {
    if (on)
        env_set("VORNAX_COMMS_FANOUT", "1");
    else
        env_unset("VORNAX_COMMS_FANOUT");
    conductor_reset_for_tests();
}

namespace {

constexpr int kVkEnter = 13, kVkUp = 38, kVkDown = 40, kVkRight = 39, kVkF5 = 116;

// Level-select rows: row r is level kLevels[r] at entrance r; -1 and -2 are
// the sentinels.
constexpr int kLevels[] = {5, 7, 5, 9, -1, -2, 11, 5};
struct Table {
    u8 bytes[kLevelSelectRows * kLevelSelectRowBytes + 32] = {};
    Table() {
        for (u32 r = 0; r < kLevelSelectRows; ++r) {
            const int level = r < std::size(kLevels) ? kLevels[r] : 5;
            bytes[r * 8 + 4] = static_cast<u8>(level);
            bytes[r * 8 + 5] = static_cast<u8>(r);
        }
    }
} g_table;

u8* no_record() { return nullptr; }

std::string g_spawn_path;
std::map<std::string, std::string> g_spawn_env;
int g_spawns = 0;
bool g_spawn_ok = true;
bool catch_spawn(const char* path, char* const* envp, unsigned long* error) {
    ++g_spawns;
    g_spawn_path = path;
    g_spawn_env.clear();
    for (char* const* e = envp; *e; ++e) {
        const std::string entry(*e);
        g_spawn_env[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    }
    if (!g_spawn_ok) *error = 2;
    return g_spawn_ok;
}

struct Menu : ::testing::Test {
    void SetUp() override {
        debug_menu_reset_for_test();
        level_select_table_override_for_test(g_table.bytes);
        for (int level : {7, 11}) level_mount_registry().mount[level] = nullptr;
        port_level_mount_register(5, &no_record);
        port_level_mount_register(9, &no_record);
        level_current_record(-1);
        set_fanout(false);
        g_spawns = 0;
        g_spawn_ok = true;
        spawn_hook_for_test(&catch_spawn);
        relaunch_program_override_for_test("/opt/vornax/vornax");
        message_pump();  // no quit message left over
    }
    void TearDown() override {
        set_fanout(false);
        spawn_hook_for_test(nullptr);
        relaunch_program_override_for_test(nullptr);
        level_select_table_override_for_test(nullptr);
    }
    // One frame with the key held, then one with it let go.
    void key(int vk) {
        const int code = keycode_vk_to_scancode(vk);
        host_key_event(code, true);
        debug_menu_input(false, PadState{});
        host_key_event(code, false);
        debug_menu_input(false, PadState{});
    }
    void button(u16 mask) {
        PadState pad{};
        pad.buttons = mask;
        debug_menu_input(true, pad);
        debug_menu_input(true, PadState{});
    }
    void select(int row) {
        while (debug_menu_state().row != row) key(kVkDown);
    }
};

TEST_F(Menu, F5AndBackToggleAndTheRowsWrap) {
    StderrCapture err;
    key(kVkF5);
    ASSERT_TRUE(debug_menu_is_open());
    EXPECT_EQ(debug_menu_state().row, 0);
    key(kVkUp);
    EXPECT_EQ(debug_menu_state().row, 15) << "Up on row 0";
    key(kVkDown);
    EXPECT_EQ(debug_menu_state().row, 0) << "Down on row 15";
    button(0x0020);
    EXPECT_FALSE(debug_menu_is_open()) << "BACK closes";
    button(0x0020);
    button(0x2000);
    EXPECT_FALSE(debug_menu_is_open()) << "B closes";
    EXPECT_TRUE(debug_menu_state().closedByButton);
    EXPECT_EQ(err.text(), "[menu] open\n[menu] closed\n[menu] open\n[menu] closed\n");
}

TEST_F(Menu, OpeningOnTheCurrentLevelMovesTheLevelRowToTheNextMountedLevel) {
    const struct {
        int current, from, expect;
    } rows[] = {
        {5, 0, 3},   // 7 is not mounted, row 2 is level 5 again: row 3 (level 9)
        {9, 3, 7},   // sentinels and the unmounted 11 are passed over: row 7 (level 5)
        {5, 1, 1},   // the row is not the current level: it stays
        {-1, 0, 0},  // a scene run has no current level
        {-1, 4, 4},  // nor is a sentinel row a current level
    };
    for (const auto& r : rows) {
        debug_menu_reset_for_test();
        level_current_record(r.current);
        debug_menu_state().levelRow = r.from;
        StderrCapture err;
        key(kVkF5);
        EXPECT_EQ(debug_menu_state().levelRow, r.expect) << "current " << r.current << " from row " << r.from;
    }
}

TEST_F(Menu, RefusalsKeepTheMenuOpenWithTheirStatusLine) {
    const struct {
        int row;
        int level_row;  // -1: leave
        const char* status;
        const char* line;
    } rows[] = {
        {2, -1, "not wired yet", "is not a hosted scene yet -- refused, menu stays open\n"},
        {1, 1, "level 7 is not mounted in this build",
         "[menu] level 7 (row 1) is NOT mounted -- refused, menu stays open (a relaunch would quit this run and the "
         "child would abort)\n"},
        {1, 4, "that row is a scene, not a level",
         "[menu] level row 4 is a scene sentinel (-1), not a level -- refused, menu stays open\n"},
        {0, -1, "that row needs a level (this is a scene)",
         "[menu] row 0 needs a level and this run is a scene -- refused, menu stays open\n"},
        {3, -1, "VS map 0 (level -1) is not mounted", "[menu] VS map 0 is level -1 (overlay"},
    };
    for (const auto& r : rows) {
        debug_menu_reset_for_test();
        if (r.level_row >= 0) debug_menu_state().levelRow = r.level_row;
        StderrCapture err;
        key(kVkF5);
        select(r.row);
        key(kVkEnter);
        EXPECT_TRUE(debug_menu_is_open()) << "row " << r.row;
        EXPECT_NE(std::string(savestate_status_text()).find(r.status), std::string::npos)
            << "row " << r.row << ": " << savestate_status_text() << " / " << err.text();
        EXPECT_NE(err.text().find(r.line), std::string::npos) << err.text();
        EXPECT_EQ(g_spawns, 0) << "row " << r.row;
        EXPECT_FALSE(message_pump()) << "no quit for row " << r.row;
    }
}

TEST_F(Menu, ALevelRelaunchHandsTheChildItsEnvironmentAndThenQuits) {
    env_set("VORNAX_SCENE", "2");
    env_set("VORNAX_SCENE_FRAMES", "300");
    env_set("VORNAX_MENU_TEST_KEPT", "yes");
    debug_menu_state().levelRow = 3;
    StderrCapture err;
    key(kVkF5);
    select(1);
    key(kVkEnter);
    ASSERT_EQ(g_spawns, 1);
    EXPECT_EQ(g_spawn_path, "/opt/vornax/vornax");
    EXPECT_EQ(g_spawn_env["VORNAX_LEVEL"], "9");
    EXPECT_EQ(g_spawn_env.count("VORNAX_SCENE"), 0u) << "the scene of this run is not the child's";
    EXPECT_EQ(g_spawn_env.count("VORNAX_SCENE_FRAMES"), 0u);
    EXPECT_EQ(g_spawn_env["VORNAX_MENU_TEST_KEPT"], "yes");
    std::map<std::string, std::string> own;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        own[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    }
    own.erase("VORNAX_SCENE");
    own.erase("VORNAX_SCENE_FRAMES");
    own["VORNAX_LEVEL"] = "9";
    EXPECT_EQ(g_spawn_env, own) << "exactly this environment less the run's switches, plus the level";
    EXPECT_NE(err.text().find("[menu] level 9 (row 3): started VORNAX_LEVEL=9, this process is quitting\n"),
              std::string::npos)
        << err.text();
    EXPECT_TRUE(message_pump()) << "the quit message is posted";
    env_unset("VORNAX_SCENE");
    env_unset("VORNAX_SCENE_FRAMES");
    env_unset("VORNAX_MENU_TEST_KEPT");
}

// Opened at start-up (VORNAX_MENU), the menu holds the game with the host
// menus' hold: the pause menu stays shut, the menu itself still takes its
// keys, and the hold goes with the menu however it closes.
TEST_F(Menu, OpenedAtStartUpItHoldsTheGameUntilItCloses) {
    struct Case {
        const char* how;
        int vk;        // a key that closes it, or 0
        u16 button;    // else a pad button
    };
    for (const Case& c : {Case{"F5", kVkF5, 0}, Case{"pad B", 0, 0x2000}, Case{"pad BACK", 0, 0x0020}}) {
        SCOPED_TRACE(c.how);
        debug_menu_reset_for_test();
        StderrCapture err;
        debug_menu_open_holding();
        ASSERT_TRUE(debug_menu_is_open());
        EXPECT_TRUE(host_menu_hold());
        EXPECT_TRUE(debug_menu_holds());
        key(kVkDown);
        EXPECT_EQ(debug_menu_state().row, 1) << "its keys still move it";
        EXPECT_FALSE(pause_menu_open());
        if (c.vk) key(c.vk);
        else button(c.button);
        EXPECT_FALSE(debug_menu_is_open());
        EXPECT_FALSE(host_menu_hold()) << "the game runs again";
        EXPECT_FALSE(debug_menu_holds());
        EXPECT_NE(err.text().find("[menu] closed\n"), std::string::npos) << err.text();
    }
    // Opened with F5 the menu takes no hold of its own.
    debug_menu_reset_for_test();
    key(kVkF5);
    EXPECT_TRUE(debug_menu_is_open());
    EXPECT_FALSE(host_menu_hold());
    key(kVkF5);
}

// In a multiplayer session the menu does not open at start-up, and nothing
// holds the game.
TEST_F(Menu, AtStartUpInASessionNothingOpensOrHolds) {
    set_fanout(true);
    StderrCapture err;
    debug_menu_open_holding();
    EXPECT_FALSE(debug_menu_is_open());
    EXPECT_FALSE(host_menu_hold());
    EXPECT_NE(err.text().find("[menu] REFUSED"), std::string::npos) << err.text();
}

TEST_F(Menu, AFailedRelaunchPrintsTheErrorNumberAndStays) {
    g_spawn_ok = false;
    debug_menu_state().levelRow = 0;
    StderrCapture err;
    key(kVkF5);
    select(1);
    key(kVkEnter);
    EXPECT_EQ(g_spawns, 1);
    EXPECT_TRUE(debug_menu_is_open());
    EXPECT_STREQ(savestate_status_text(), "could not start level 5");
    EXPECT_NE(err.text().find("[menu] level 5: could not start the level run (win32 2)\n"), std::string::npos) << err.text();
    EXPECT_FALSE(message_pump());
}

// A versus map whose level is mounted starts a VS run; a failed start says its
// error number and the menu stays.
TEST_F(Menu, AFailedVersusRelaunchPrintsTheErrorNumberAndStays) {
    static const s8 kMapLevels[4] = {9, 5, 9, 5};
    TestGameData data;
    data.bind("versus.map_levels", kMapLevels);
    g_spawn_ok = false;
    StderrCapture err;
    key(kVkF5);
    select(3);
    key(kVkEnter);
    EXPECT_EQ(g_spawns, 1);
    EXPECT_TRUE(debug_menu_is_open());
    EXPECT_STREQ(savestate_status_text(), "could not start VS map 0");
    EXPECT_NE(err.text().find("[menu] VS map 0: could not start the VS run (win32 2)\n"), std::string::npos) << err.text();
    EXPECT_FALSE(message_pump());
}

// A minigame row whose scene has its record in the profile table (scene 363,
// the second memory game) is runnable: it starts a scene run on both screens,
// and a failed start says its error number while the menu stays.
SpawnInfo g_minigame_record;
struct MinigameMenu : Menu {
    static constexpr int kScene = 363;
    void SetUp() override {
        Menu::SetUp();
        profile_table().get()[kScene] = &g_minigame_record;
    }
    void TearDown() override {
        profile_table().get()[kScene] = nullptr;
        Menu::TearDown();
    }
};

TEST_F(MinigameMenu, AMinigameRelaunchStartsTheSceneOnBothScreensAndThenQuits) {
    StderrCapture err;
    key(kVkF5);
    select(2);
    key(kVkEnter);
    ASSERT_EQ(g_spawns, 1) << err.text();
    EXPECT_EQ(g_spawn_env["VORNAX_SCENE"], "363");
    EXPECT_EQ(g_spawn_env["VORNAX_DUAL_SCREEN"], "1");
    EXPECT_EQ(g_spawn_env.count("VORNAX_LEVEL"), 0u);
    EXPECT_NE(err.text().find(
                  "[menu] minigame 363 (MEMORY2): started VORNAX_SCENE=363 VORNAX_DUAL_SCREEN=1, this process is quitting\n"),
              std::string::npos)
        << err.text();
    EXPECT_TRUE(message_pump()) << "the quit message is posted";
}

TEST_F(MinigameMenu, AFailedMinigameRelaunchPrintsTheErrorNumberAndStays) {
    g_spawn_ok = false;
    StderrCapture err;
    key(kVkF5);
    select(2);
    key(kVkEnter);
    EXPECT_EQ(g_spawns, 1);
    EXPECT_TRUE(debug_menu_is_open());
    EXPECT_STREQ(savestate_status_text(), "could not start scene 363");
    EXPECT_NE(err.text().find("[menu] minigame 363: could not start the scene run (win32 2)\n"), std::string::npos)
        << err.text();
    EXPECT_EQ(err.text().find("this process is quitting"), std::string::npos) << err.text();
    EXPECT_FALSE(message_pump());
}

TEST_F(Menu, InALevelTheLevelRowStagesTheChangeInPlace) {
    level_current_record(5);
    StderrCapture err;
    key(kVkF5);
    EXPECT_EQ(debug_menu_state().levelRow, 3);
    select(1);
    key(kVkEnter);
    EXPECT_EQ(g_spawns, 0);
    EXPECT_FALSE(debug_menu_is_open());
    EXPECT_EQ(pending_level().pendingLevel, 9);
    EXPECT_EQ(pending_level().pendingEntrance, 3);
    EXPECT_NE(err.text().find("[menu] closed for the level handoff (staged: level 9 entrance 3)\n"), std::string::npos);
}

TEST_F(Menu, AMultiplayerSessionRefusesToOpenUnlessOverridden) {
    // The switch is read once: the override is seen in a process of its own
    // that has not read it yet.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_MP_DEBUG_MENU", "1");
        debug_menu_reset_for_test();
        set_fanout(true);
        StderrCapture err;
        debug_menu_open();
        c.expect(debug_menu_is_open(), "the override opens it");
        c.eq(err.text(), std::string("[menu] open\n"), "its line");
    });
    env_unset("VORNAX_MP_DEBUG_MENU");
    set_fanout(true);
    StderrCapture err;
    key(kVkF5);
    EXPECT_FALSE(debug_menu_is_open());
    EXPECT_EQ(err.text(),
              "[menu] REFUSED: this process is in a multiplayer session, and every row behind this key is a "
              "single-console action the other console would not take. VORNAX_MP_DEBUG_MENU=1 overrides.\n");
}

TEST_F(Menu, ThePanelIsDarkenedAndTheRowsDrawnInTheirColours) {
    constexpr int kW = 640, kH = 480;
    std::vector<u32> picture(kW * kH, 0xFFFFFFFFu);
    key(kVkF5);
    debug_menu_draw_sized(picture.data(), kW, kW, kH);
    // Scale 1 at 480 lines; the panel at ((640 - 516) / 2, (480 - 180) / 2).
    EXPECT_EQ(picture[0], 0xFFFFFFFFu) << "outside the panel";
    EXPECT_EQ(picture[(150 - 2) * kW + 60], 0xFF3F3F3Fu) << "darkened twice";
    int header = 0, selected = 0;
    for (int y = 150; y < 160; ++y)
        for (int x = 62; x < 578; ++x) header += picture[y * kW + x] == 0xFF80C0FFu;
    for (int y = 170; y < 180; ++y)
        for (int x = 62; x < 578; ++x) selected += picture[y * kW + x] == 0xFFFFE060u;
    EXPECT_GT(header, 50) << "the header";
    EXPECT_GT(selected, 50) << "row 0, selected";
    char text[128];
    for (int k = 0; k < kDebugMenuRows; ++k) {
        debug_menu_row_text(k, text, sizeof text);
        EXPECT_LE(std::strlen(text), 96u) << k;
        EXPECT_GT(std::strlen(text), 10u) << k;
    }
    debug_menu_row_text(kRowLevel, text, sizeof text);
    const char* name = DebugMenu_LevelName(5);
    EXPECT_EQ(std::string(text), std::string("level select  row  0/54   5 ") + (name ? name : "(level 5)") + "  enter restarts");
}

TEST_F(Menu, AnOpenPauseMenuTakesTheFrameBeforeTheDebugMenu) {
    pause_menu_reset_for_test();
    {
        StderrCapture err;
        pause_menu_open_now();
        key(kVkF5);
        EXPECT_FALSE(debug_menu_is_open()) << "the pause menu took F5's frame";
        pause_resume();
    }
    pause_menu_reset_for_test();
    debug_menu_input(false, PadState{});  // a frame with every key up ends the resume's hold
    StderrCapture err;
    key(kVkF5);
    EXPECT_TRUE(debug_menu_is_open()) << "with the pause menu closed F5 opens the debug menu";
}

TEST_F(Menu, TheRecorderRowNamesThePlayLog) {
    char text[kDebugMenuRowChars + 1];
    debug_menu_row_text(kRowRecorder, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("recorder          ") + playlog_name());
    EXPECT_STREQ(playlog_name(), "off") << "this test program opens no play log";
}

TEST_F(Menu, WithoutAGameCameraTheCameraRowKeepsItsMode) {
    StderrCapture err;
    key(kVkF5);
    select(kRowCamera);
    key(kVkRight);
    key(kVkEnter);
    EXPECT_EQ(debug_menu_state().cameraMode, 0);
    EXPECT_EQ(err.text().find("[menu] camera"), std::string::npos) << err.text();
}

TEST(PlayerWarp, PutsThePlayerDownFacingTheAngleAtRest) {
    alignas(8) static u8 storage[sizeof(dActor_c)];
    std::memset(storage, 0x5A, sizeof storage);
    auto* actor = reinterpret_cast<dActor_c*>(storage);
    player_warp_to(actor, 3 * 4096, -2 * 4096, 700 * 4096, static_cast<s16>(-0x4000));
    EXPECT_EQ(actor->position.x, 3 * 4096);
    EXPECT_EQ(actor->position.y, -2 * 4096);
    EXPECT_EQ(actor->position.z, 700 * 4096);
    EXPECT_EQ(actor->prevPosition.x, actor->position.x) << "no sweep from the old place";
    EXPECT_EQ(actor->prevPosition.z, actor->position.z);
    EXPECT_EQ(actor->rotation[1], 0xC000);
    EXPECT_EQ(actor->motionAngle[1], 0xC000);
    EXPECT_EQ(actor->horzSpeed, 0);
    EXPECT_EQ(actor->velocity.x, 0);
    EXPECT_EQ(actor->velocity.y, 0);
    EXPECT_EQ(actor->velocity.z, 0);
    EXPECT_EQ(actor->rotation[0], 0x5A5A) << "the pitch stays";
    player_warp_to(nullptr, 0, 0, 0, 0);  // no player: nothing happens
}

}  // namespace
