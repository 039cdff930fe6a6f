// The hotkeys, the run-button capture, the console key word and the camera
// keys, driven by scripted key events of the game window (host_key_event) and
// pad snapshots. The character swap, the savestate keys, the re-seat and the
// host camera's seed and snap are the program's own, noted on their way (the
// linker routes them here first); the session's link, the player's facing and
// look answer as a case sets; the game's modal state is its own (a text box
// shown).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hal/savestate/savestate.h"
#include "tests/support/thread_child.h"
#include "host/debug_menu/debug_menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/world/host_camera.h"
#include "src/framework/soft_reset.h"
#include "src/message/message_words.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include <cstring>
#include "host/frame/stats/stats_services.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "platform/keycodes.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/mouse.h"
#include "render/input/pad_backend.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"
#include <SDL.h>
#include "test_wraps.h"

namespace {

// The vectors and counters record what the wraps below saw, while linked and players are inputs
// that comms_link_state hands back. Assigning a fresh Doubles clears the records and puts the link
// back to one unlinked player.
struct Doubles {
    std::vector<int> swaps;
    int snaps = 0;
    std::vector<std::string> saves;
    int loads = 0;
    std::vector<std::string> reseats;
    int linked = 0, players = 1;
    int seeds = 0;
};
Doubles g;
// The player is a record as the game lays one out; the frame reads its speed.
// It wears character 3's body and holds no other body or animation row, so a
// swap to another character is refused and it stays as it was.
alignas(16) unsigned char g_player[sizeof(Player)];
alignas(16) unsigned char g_worn_body[sizeof(ModelAnim)];
int g_camera = 0;
Player* player_record() { return reinterpret_cast<Player*>(g_player); }
// Clearing the record first leaves the other body pointers null, so character 3 is the one body
// the player can wear. It also wipes the speed that the orbit case writes, which would otherwise
// carry over into the next case.
void seat_player_record() {
    std::memset(g_player, 0, sizeof g_player);
    std::memset(g_worn_body, 0, sizeof g_worn_body);
    Player* p = player_record();
    p->param = 3;
    p->mAnimRow = -1;
    p->mBodyModels[3] = reinterpret_cast<ModelAnim*>(g_worn_body);
}

// Cases name keys by virtual-key code, and the window's handler takes scancodes, so the code is
// translated here. The key counts as held until release or a host key reset, which is how the
// cases test held keys over several steps.
void press(int vk) { host_key_event(keycode_vk_to_scancode(vk), true); }
void release(int vk) { host_key_event(keycode_vk_to_scancode(vk), false); }

// Builds one frame's startup state and pass around the player record, with a private settings
// folder and freshly reset input modules. pass_ is constructed from state_, so state_ has to stay
// declared before it. The cases change state_ and then run single steps of the frame on pass_.
class HostInput : public testing::Test {
protected:
    void SetUp() override {
        env_set("VORNAX_PAD_BACKEND", "none");
        env_unset("VORNAX_ASSET_ROOT");
        // A camera switch inherited from the shell would override the default mode 2 that many
        // cases start from, so all four are cleared before the first step chooses a mode.
        for (const char* n : {"VORNAX_ANALOG_CAMERA", "VORNAX_QV_CAMERA", "VORNAX_FREECAM", "VORNAX_ZUMEL_CAMERA"})
            env_unset(n);
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        folder_ = std::filesystem::temp_directory_path() / ("vornax-input-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // The folder holds no settings file at this point, so a case starts from the defaults
        // unless it writes one itself.
        settings_reset_for_test(folder_.c_str());
        host_key_reset_for_test();
        bindings_reset_for_test();
        mouse_reset_for_test();
        host_input_reset_for_test();
        g = Doubles{};
        seat_player_record();
        // The disk state is this test's own file beside the program.
        env_set("VORNAX_INSTANCE", ("input" + std::to_string(::getpid())).c_str());
        state_.player = g_player;
        // The camera pointer has to be non-null for the camera modes to count as available; the
        // last case sets it to null to show the difference.
        state_.camera = &g_camera;
        state_.camera_mode = 2;
    }
    // The disk state does not lie in the settings folder, so it is removed on its own. Removing a
    // file that was never written is no error, so cases that save nothing pass through here too.
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        char path[512];
        if (savestate_disk_path(path, sizeof path)) std::filesystem::remove(path);
    }

    StartupState state_;
    FramePass pass_{state_};
    std::filesystem::path folder_;
};

}  // namespace

// ---- The program's own bodies, noted on their way ----
extern "C" {
void REAL_player_swap_character(void* player, int character);
// The request is noted before the program's own body runs, so a swap that the player then refuses
// is still in the list. The F4 case depends on that: it finds character 0 asked for while the
// player still wears 3.
void WRAP_player_swap_character(void* player, int character) {
    g.swaps.push_back(character);
    REAL_player_swap_character(player, character);
}
void REAL_hostcam_target_snap();
void WRAP_hostcam_target_snap() {
    ++g.snaps;
    REAL_hostcam_target_snap();
}
bool REAL_savestate_key_save(const char* label, bool to_disk);
// One string holds both arguments: label "F8" with to_disk true is noted as "F8 disk".
bool WRAP_savestate_key_save(const char* label, bool to_disk) {
    g.saves.push_back(std::string(label) + (to_disk ? " disk" : ""));
    return REAL_savestate_key_save(label, to_disk);
}
bool REAL_savestate_key_load();
// The count goes up before the outcome is known, so a restore from an empty slot counts as well.
// The F8 and F9 case uses this to tell an attempted load from a successful one.
bool WRAP_savestate_key_load() {
    ++g.loads;
    return REAL_savestate_key_load();
}
void REAL_savestate_reseat(const char* label);
void WRAP_savestate_reseat(const char* label) {
    g.reseats.push_back(label);
    REAL_savestate_reseat(label);
}
void REAL_hostcam_follow_seed(void* camera);
void WRAP_hostcam_follow_seed(void* camera) {
    ++g.seeds;
    REAL_hostcam_follow_seed(camera);
}
}

// ---- Doubles ----
void comms_link_state(int* linked, int* players, u64* round) {
    // Each output may be null and is then skipped. The link and player count come from g, so a
    // case turns a linked session on by setting those two fields.
    if (linked) *linked = g.linked;
    if (players) *players = g.players;
    if (round) *round = 0;
}
// This facing is the base of the yaw numbers checked below: angles are 16 bits with 0x10000 as a
// full turn, so behind the player is 0x1000 + 0x8000 = 0x9000.
u16 player_facing_angle(void*) { return 0x1000; }
bool player_can_look(void*) { return true; }

// ---- Hotkeys ----

TEST_F(HostInput, EachHotkeyActsOncePerPress) {
    // Each row reads its key's effect as a number: the overlay flag as 0 or 1 for F3, and the
    // calls noted by the wraps for F8 and F9.
    struct Case {
        int vk;
        const char* name;
        std::function<int()> count;
    } cases[] = {
        {0x72, "F3", [&] { return state_.overlay ? 1 : 0; }},
        {0x77, "F8", [] { return static_cast<int>(g.saves.size()); }},
        {0x78, "F9", [] { return g.loads; }},
    };
    for (const Case& c : cases) {
        g = Doubles{};
        state_.overlay = false;
        press(c.vk);
        hotkeys_step(pass_);
        EXPECT_EQ(c.count(), 1) << c.name << " pressed";
        // Five more steps with the key still down must add nothing, since a hotkey acts on the
        // change from up to down and not on the held state.
        for (int i = 0; i < 5; ++i) hotkeys_step(pass_);
        EXPECT_EQ(c.count(), 1) << c.name << " held: no second action";
        release(c.vk);
        hotkeys_step(pass_);
        press(c.vk);
        hotkeys_step(pass_);
        release(c.vk);
        hotkeys_step(pass_);
        // F3 is a toggle, so its second press turns the overlay off again and reads 0, while the
        // save and load counters reach 2.
        EXPECT_EQ(c.count(), c.vk == 0x72 ? 0 : 2) << c.name << " pressed again";
    }
}

TEST_F(HostInput, F12AndF11ToggleTheWindowsFullScreen) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_set("VORNAX_INPUT_NOFOCUSGATE", "1");  // no window manager gives the focus
        void* w = window_create(0, nullptr, "hotkeys", nullptr);
        c.expect(w != nullptr, "the window opens");
        // A failed check does not leave the body by itself, and the steps below need a window,
        // hence the explicit return.
        if (!w) return;
        state_.window = w;
        c.expect(!window_is_fullscreen(), "windowed at first");
        // 0x7B is F12 and 0x7A is F11, so the first turn enters full screen and the second leaves
        // it. The extra step while the key is held would toggle back if it acted again, and the
        // comparison with before would then fail.
        for (int vk : {0x7B, 0x7A}) {
            const bool before = window_is_fullscreen();
            press(vk);
            hotkeys_step(pass_);
            hotkeys_step(pass_);
            release(vk);
            hotkeys_step(pass_);
            SDL_PumpEvents();
            c.expect(window_is_fullscreen() != before, std::to_string(vk) + " toggles once");
        }
        c.expect(!window_is_fullscreen(), "F12 then F11: windowed again");
    });
}

// In a fresh process: the slot is the process's own, empty at its start.
TEST_F(HostInput, F8SavesWithItsLabelAndF9ReseatsOnlyAfterARestore) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        c.expect(io_init(), "the console's hardware stores, which a state holds");
        // Nothing saved yet: the restore fails and re-seats nothing.
        press(0x78);
        hotkeys_step(pass_);
        release(0x78);
        hotkeys_step(pass_);
        c.eq(g.loads, 1, "F9 asks for a restore");
        c.eq(std::string(savestate_status_text()), std::string("no state saved yet (F8 saves)"), "the empty slot");
        c.expect(g.reseats.empty(), "a failed restore re-seats nothing");
        c.eq(g.snaps, 0, "no snap without a restore");

        press(0x77);
        hotkeys_step(pass_);
        release(0x77);
        hotkeys_step(pass_);
        c.eq(g.saves.size(), 1u, "one save");
        // The element is read only when it exists, because the size check above does not stop the
        // body when it fails.
        if (!g.saves.empty()) c.eq(g.saves[0], std::string("F8 disk"), "its label, to disk too");
        c.expect(savestate_exists(), "the slot holds the world");

        press(0x78);
        hotkeys_step(pass_);
        c.eq(g.loads, 2, "F9 again");
        c.eq(std::string(savestate_status_text()), std::string("state loaded"), "the slot restored");
        c.eq(g.reseats.size(), 1u, "one re-seat");
        if (!g.reseats.empty()) c.eq(g.reseats[0], std::string("after an F9 restore"), "its label");
        c.eq(g.snaps, 1, "the analog camera snaps to the player");
        // F8 wrote the state to disk as well, so the process that wrote it takes the file away
        // again.
        char path[512];
        if (savestate_disk_path(path, sizeof path)) std::filesystem::remove(path);
    });
}

// The character asked for and the body worn are checked separately: the local character moves on
// to 0 while the player record, which has no body for it, still answers 3.
TEST_F(HostInput, F4CyclesTheCharacterUnlessALinkedSessionHasOthers) {
    state_.local_character = 3;
    StderrCapture err;
    press(0x73);
    hotkeys_step(pass_);
    release(0x73);
    hotkeys_step(pass_);
    EXPECT_EQ(state_.local_character, 0) << "3 + 1 wraps to 0";
    EXPECT_EQ(g.swaps, std::vector<int>{0});
    EXPECT_EQ(g.snaps, 1);
    EXPECT_NE(err.text().find("[chr] F4 becoming Pello\n"), std::string::npos) << err.text();
    // The player's own swap had character 0 asked of it: this player has no
    // body for it, so it stays as it was.
    EXPECT_NE(err.text().find("[chr] the swap to character 0 is refused: the player stays as it was\n"),
              std::string::npos)
        << err.text();
    EXPECT_EQ(player_record()->CurrentCharacter(), 3);

    // With two linked players the key is refused before the swap is reached, so the swap list
    // keeps its single entry from the first press and the local character stays 0.
    g.linked = 1;
    g.players = 2;
    press(0x73);
    hotkeys_step(pass_);
    EXPECT_EQ(state_.local_character, 0) << "kept";
    EXPECT_EQ(g.swaps.size(), 1u);
    EXPECT_NE(err.text().find("[chr] F4 refused: the character cycle is local only (link=1 players=2) and would desync the session\n"),
              std::string::npos)
        << err.text();
}

// ---- Run-button capture ----

TEST_F(HostInput, TheRunKeyCaptureRefusesWindowAndBoundKeysAndTakesAnother) {
    run_capture_arm();
    ASSERT_TRUE(run_capture_armed());
    EXPECT_TRUE(key_capture_waiting()) << "the window hands its keys to the capture";
    const PadState none{};
    for (int vk : {0x74 /* F5 */, 0x0D, 0x09, 0x26, 0x20 /* space: jump */, 0x58 /* X: attack */}) {
        // Emptying the toast first makes the message below proof of this key's refusal, since
        // otherwise the text left by the previous key would satisfy the check.
        status_toast_set("");
        run_capture_step(vk, false, none);
        EXPECT_STREQ(status_toast_text(), "that key belongs to the window, pick another") << vk;
        EXPECT_TRUE(run_capture_armed()) << vk << " keeps the capture";
    }
    // The window's key capture delivers Q.
    key_capture_store(keycode_vk_to_scancode(0x51));
    host_input_step(pass_);
    EXPECT_FALSE(run_capture_armed());
    EXPECT_STREQ(status_toast_text(), "run is now Q");
    EXPECT_EQ(status_toast_frames(), kToastFrames);
    EXPECT_EQ(settings_run_button_key(), 0x51);
    EXPECT_FALSE(key_capture_waiting());

    run_capture_arm();
    // 0x1B is Esc, which ends the capture without a new binding, so Q from the first half is still
    // the run key.
    run_capture_step(0x1B, false, none);
    EXPECT_STREQ(status_toast_text(), "rebind cancelled");
    EXPECT_FALSE(run_capture_armed());
    EXPECT_EQ(settings_run_button_key(), 0x51) << "a cancel keeps the key";
}

TEST_F(HostInput, TheRunPadCaptureRefusesMenuButtonsAndHeldOnes) {
    PadState pad{};
    pad.buttons = kPadButtonX;
    run_capture_arm();
    run_capture_step(0, true, pad);
    EXPECT_TRUE(run_capture_armed()) << "X held when the capture began is not taken";
    // The step with no buttons lets the capture see X released, so that X can count as a new press
    // later on.
    pad.buttons = 0;
    run_capture_step(0, true, pad);
    pad.buttons = kPadButtonA;
    run_capture_step(0, true, pad);
    EXPECT_STREQ(status_toast_text(), "that pad button drives the menu, pick another");
    EXPECT_TRUE(run_capture_armed());
    // A is still down from the step before and X is new. Taking X here shows that the capture
    // looks at newly pressed buttons, since a look at all held ones would meet A and refuse again.
    pad.buttons = kPadButtonA | kPadButtonX;
    run_capture_step(0, true, pad);
    EXPECT_FALSE(run_capture_armed());
    EXPECT_EQ(settings_run_button_pad(), kPadButtonX);
    // Searching backwards from position 0 tests for a prefix; the button name after it is left
    // unchecked.
    EXPECT_EQ(std::string(status_toast_text()).rfind("run is now ", 0), 0u) << status_toast_text();
}

// ---- Console key word ----

TEST_F(HostInput, WalkAndActionKeysMakeTheConsoleKeyWord) {
    // In the word, right is 0x10, left 0x20, up 0x40 and down 0x80, so A with W gives 0x20 | 0x40
    // = 0x60. The mask limits a row to the bits it is about, either the directions or SELECT and
    // START.
    struct Case {
        std::vector<int> keys;
        u16 want, mask;
    } cases[] = {
        {{0x57}, 0x40, 0xF0},         // W: up
        {{0x28}, 0x80, 0xF0},         // down arrow
        {{0x41, 0x57}, 0x60, 0xF0},   // A and W: left and up
        {{0x44, 0x41}, 0x00, 0x30},   // right and left cancel
        {{0x0D}, 0x08, 0x0C},         // Enter: START
        {{0x08}, 0x04, 0x0C},         // Backspace: SELECT
    };
    for (const Case& c : cases) {
        // Without this reset the keys of the previous row would still be down and mix into the
        // next word.
        host_key_reset_for_test();
        for (int vk : c.keys) press(vk);
        EXPECT_EQ(console_key_word(pass_, false, PadState{}) & c.mask, c.want) << c.keys[0];
    }

    // The shoulders: Ctrl (crouch) is R; C is L in the console camera mode
    // only, and never any other bit.
    struct Shoulder {
        const char* what;
        int vk, camera_mode;
        bool old_camera;
        u16 want;
    } shoulders[] = {
        {"Ctrl", 0x11, 0, false, 0x100},
        {"C in the console camera", 0x43, 2, false, 0x200},
        {"C in the analog camera", 0x43, 0, false, 0},
        {"C under the old camera", 0x43, 2, true, 0},
    };
    for (const Shoulder& c : shoulders) {
        host_key_reset_for_test();
        state_.camera_mode = c.camera_mode;
        state_.old_camera = c.old_camera;
        press(c.vk);
        // The mask takes in the whole upper byte and not just the two shoulder bits, so an
        // unexpected run bit (0x800) would fail the row as well.
        EXPECT_EQ(console_key_word(pass_, false, PadState{}) & 0xFF00, c.want) << c.what;
    }
    state_.camera_mode = 0;
    state_.old_camera = false;

    host_key_reset_for_test();
    press(0x57);
    state_.menu_open = true;
    EXPECT_EQ(console_key_word(pass_, false, PadState{}), 0) << "the debug menu takes the keys";
    state_.menu_open = false;

    // Esc is START only while the game has a modal state on.
    host_key_reset_for_test();
    press(0x1B);
    EXPECT_EQ(console_key_word(pass_, false, PadState{}) & 0x08, 0);
    text_flags_word() |= 0x80000000u;  // a text box is shown
    EXPECT_EQ(console_key_word(pass_, false, PadState{}) & 0x08, 0x08);
    // The text flags belong to the game and outlive this case, so the bit is cleared again to keep
    // a later case from starting with a text box shown.
    text_flags_word() &= ~0x80000000u;

    // The left stick walks past 12000.
    host_key_reset_for_test();
    PadState pad{};
    // Both axes are one past the threshold: right gives 0x10 and a negative y gives down, 0x80,
    // together 0x90. At exactly 12000 the stick does not walk yet.
    pad.left_x = 12001;
    pad.left_y = -12001;
    EXPECT_EQ(console_key_word(pass_, true, pad) & 0xF0, 0x90);
    pad.left_x = 12000;
    pad.left_y = 0;
    EXPECT_EQ(console_key_word(pass_, true, pad) & 0xF0, 0x00);
}

TEST_F(HostInput, ASelftestWalksForwardAndJumpsOnItsFramesThroughTheKeyWords) {
    // Frames 29 and 30 stand on either side of the jump's start, and 33 and 34 on either side of
    // its end. Between them the word is 0x40 | 0x02 = 0x42, and outside them the forward walk
    // alone remains.
    struct Case {
        long selftest_frames, frame;
        bool menu;
        u16 want;  // up 0x40 and jump 0x02
    } cases[] = {
        {300, 0, false, 0x40}, {300, 29, false, 0x40}, {300, 30, false, 0x42}, {300, 33, false, 0x42},
        {300, 34, false, 0x40}, {300, 31, true, 0x00},  // a menu takes the keys, scripted ones too
        {0, 31, false, 0x00},                           // not a self-test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        state_.selftest_frames = c.selftest_frames;
        state_.frame = c.frame;
        state_.menu_open = c.menu;
        host_input_step(pass_);
        key_words_build(pass_);
        EXPECT_EQ(pass_.key_word & 0x42, c.want);
    }
    state_.menu_open = false;
}

TEST_F(HostInput, TheDecelerationProbeHoldsRunAlsoOutsideSelftests) {
    struct Rec {
        u16 before, after;
    } r{};
    // The switch is set in the child's environment alone, so the probe cannot reach later cases.
    // The two words come back through r.
    ChildRun run = run_in_child({{"VORNAX_DECEL_PROBE", "3"}}, r, [this](Rec& out) {
        state_.selftest_frames = 0;
        state_.frame = 79;
        out.before = console_key_word(pass_, false, PadState{});
        state_.frame = 80;
        out.after = console_key_word(pass_, false, PadState{});
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The mask 0x8F0 joins the run bit 0x800 with the four directions. At frame 79 run is held
    // without a direction; at frame 80 the value 0x080 means down is held and run has been let go.
    EXPECT_EQ(r.before & 0x8F0, 0x800) << "run held before the threshold frame, no walk";
    EXPECT_EQ(r.after & 0x8F0, 0x080) << "mode 3 walks back from the threshold";
}

TEST_F(HostInput, TheFreecamScriptTakesItsModesAndHoldsTheCycleOff) {
    struct Rec {
        int before, at20, after_f1, at_end;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_SELFTEST_FREECAM", "1"}}, r, [this](Rec& out) {
        state_.selftest_frames = 100;  // the window ends at 20 + 3 x 80 / 4 = 80
        state_.camera_mode = 2;
        state_.frame = 19;
        host_input_step(pass_);
        out.before = state_.camera_mode;
        state_.frame = 20;
        host_input_step(pass_);
        out.at20 = state_.camera_mode;
        // From the freecam the normal cycle would go on to mode 2, so finding mode 1 after this
        // press shows that the script holds the cycle off.
        press(0x70);  // F1
        state_.frame = 30;
        host_input_step(pass_);
        out.after_f1 = state_.camera_mode;
        // Frame 80 is the first one outside the script's window of 20 to 79, and there the mode
        // that was on before, 2, comes back.
        state_.frame = 80;
        host_input_step(pass_);
        out.at_end = state_.camera_mode;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.at20, 1) << run.err;
    EXPECT_EQ(r.after_f1, 1) << "the cycle key is ignored";
    EXPECT_EQ(r.at_end, 2);
    EXPECT_EQ(r.before, 2) << "nothing before frame 20";
}

TEST_F(HostInput, KeyWordsBuildFillsThePassAndTheAutoRunModeHoldsY) {
    // Saving mode 2 with the button bindings read back unchanged isolates the run mode: 0x800 then
    // appears in the word although no run key is pressed, only W.
    settings_save_run_mode(2, settings_run_button_key(), settings_run_button_pad());
    press(0x57);
    host_input_step(pass_);
    key_words_build(pass_);
    EXPECT_EQ(pass_.key_word & 0x40, 0x40);
    EXPECT_EQ(pass_.key_word & 0x800, 0x800) << "auto run";
    EXPECT_EQ(pass_.host_key_word, pass_.key_word);
}

// ---- Camera modes ----

TEST_F(HostInput, TheLastCameraSwitchSetWins) {
    // An environment keeps no order of setting, so the outcome rests on a fixed rank that the rows
    // bear out: ZUMEL over freecam, freecam over QV, and QV over analog. With none set the default
    // is 2.
    struct Case {
        std::vector<const char*> set;
        int want;
    } cases[] = {
        {{}, 2},
        {{"VORNAX_ANALOG_CAMERA"}, 0},
        {{"VORNAX_QV_CAMERA", "VORNAX_ANALOG_CAMERA"}, 2},
        {{"VORNAX_FREECAM", "VORNAX_QV_CAMERA"}, 1},
        {{"VORNAX_ZUMEL_CAMERA", "VORNAX_FREECAM", "VORNAX_QV_CAMERA"}, 3},
    };
    for (const Case& c : cases) {
        for (const char* n : {"VORNAX_ANALOG_CAMERA", "VORNAX_QV_CAMERA", "VORNAX_FREECAM", "VORNAX_ZUMEL_CAMERA"})
            env_unset(n);
        for (const char* n : c.set) env_set(n, "1");
        EXPECT_EQ(camera_mode_choose(false), c.want) << (c.set.empty() ? "none" : c.set[0]);
    }
    // This call relies on the switches the last row left set, so that row has to stay last or be
    // set again before it.
    EXPECT_EQ(camera_mode_choose(true), 3) << "the switches win over a self-test's 2";
    for (const char* n : {"VORNAX_ANALOG_CAMERA", "VORNAX_QV_CAMERA", "VORNAX_FREECAM", "VORNAX_ZUMEL_CAMERA"}) env_unset(n);
    EXPECT_EQ(camera_mode_choose(true), 2);
}

TEST_F(HostInput, F1CyclesTheModeAndTheStickClickTogglesTheCloseViewInMode3) {
    StderrCapture err;
    host_input_step(pass_);  // the first pass chooses mode 2 (the default)
    EXPECT_EQ(state_.camera_mode, 2);
    EXPECT_EQ(g.seeds, 0) << "mode 2 is not seeded";
    press(0x70);
    host_input_step(pass_);
    release(0x70);
    host_input_step(pass_);
    EXPECT_EQ(state_.camera_mode, 3);
    EXPECT_EQ(g.seeds, 1);
    EXPECT_NE(err.text().find("[cam] mode ZUMEL cam\n"), std::string::npos) << err.text();

    PadState pad{};
    pad.buttons = kPadButtonRightThumb;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_EQ(state_.camera_mode, 3) << "the click does not cycle in mode 3";
    EXPECT_TRUE(zumel_cam().close);
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_TRUE(zumel_cam().close) << "held: no second toggle";
    // The close view toggles on the press, so a step with the button up must come between two
    // clicks.
    pad.buttons = 0;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    pad.buttons = kPadButtonRightThumb;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_FALSE(zumel_cam().close);

    // C puts the ZUMEL camera behind the player and ends a turn.
    zumel_cam().side = 4096;
    press(0x43);
    camera_keys_step(pass_, false, PadState{}, 0, 0, 0);
    // The subtraction gives a negative int, and the cast wraps it to 0x9000, half a turn from the
    // player's facing of 0x1000.
    EXPECT_EQ(zumel_cam().yaw, static_cast<u16>(0x1000 - 0x8000));
    EXPECT_EQ(zumel_cam().side, 0);

    // From mode 3 the cycle goes back to the analog camera, which snaps.
    release(0x43);
    press(0x70);
    host_input_step(pass_);
    EXPECT_EQ(state_.camera_mode, 0);
    EXPECT_EQ(g.snaps, 1);
}

TEST_F(HostInput, FreecamPitchStopsAtItsCeiling) {
    env_set("VORNAX_FREECAM", "1");
    host_input_step(pass_);
    // The first input step has already chosen its mode from the switch, so it can be removed at
    // once, before a failing assertion could leave it set for other cases.
    env_unset("VORNAX_FREECAM");
    ASSERT_EQ(state_.camera_mode, 1);
    press(0x52);  // R
    // The number of steps is more than the way to the limit takes, and the exact value afterwards
    // shows a clamp. The way down gets twice as many because it covers the longer stretch from
    // 0x3A00 to -0x1000.
    for (int i = 0; i < 200; ++i) camera_keys_step(pass_, false, PadState{}, 0, 0, 0);
    EXPECT_EQ(host_camera_keys().pitch, 0x3A00);
    release(0x52);
    press(0x46);  // F
    for (int i = 0; i < 400; ++i) camera_keys_step(pass_, false, PadState{}, 0, 0, 0);
    EXPECT_EQ(host_camera_keys().pitch, -0x1000);
}

TEST_F(HostInput, TheConsoleCameraWordFollowsTheStickAndIsZeroUnderAMenu) {
    host_input_step(pass_);
    ASSERT_EQ(state_.camera_mode, 2);
    PadState pad{};
    pad.right_x = -10001;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    const u16 left = host_camera_key_word();
    // Which bit means left depends on the turn direction setting, so either is accepted here and
    // the next check asks for the other: if left is 0x100, right has to be 0x300 & ~0x100 = 0x200.
    EXPECT_TRUE(left == 0x100 || left == 0x200) << left;
    pad.right_x = 10001;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_EQ(host_camera_key_word(), static_cast<u16>(0x300 & ~left)) << "turn-right is the other bit";
    // The stick stays pushed over while the menu opens, so the zero comes from the menu and not
    // from a stick at rest.
    state_.menu_open = true;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_EQ(host_camera_key_word(), 0);
}

namespace {

// Writes the settings file and then resets the settings on the same folder, so that the new text
// is what they read. The file must be closed before that, or its text could still sit in the
// stream's buffer. A failed assertion returns from this helper alone, not from the calling case.
void write_settings(const std::filesystem::path& folder, const std::string& text) {
    std::FILE* f = std::fopen((folder / "settings.json").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    settings_reset_for_test(folder.c_str());
}

TEST_F(HostInput, F1CyclesThroughEveryModeAndNamesEach) {
    StderrCapture err;
    host_input_step(pass_);
    ASSERT_EQ(state_.camera_mode, 2);
    const char* names[] = {"ZUMEL cam", "analog", "freecam", "QV"};
    const int modes[] = {3, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        press(0x70);
        host_input_step(pass_);
        release(0x70);
        host_input_step(pass_);
        EXPECT_EQ(state_.camera_mode, modes[i]);
    }
    // The four lines are joined and searched for as one piece, which also proves their order and
    // that no other output falls between them.
    std::string want;
    for (const char* n : names) want += std::string("[cam] mode ") + n + "\n";
    EXPECT_NE(err.text().find(want), std::string::npos) << err.text();
    // The cycle enters modes 3, 0, 1 and 2, and the first three of those are seeded.
    EXPECT_EQ(g.seeds, 3) << "every mode but the QV camera is seeded";
    EXPECT_EQ(g.snaps, 1) << "entering analog forgets the follow target";
}

TEST_F(HostInput, ACameraModeSettingOutsideItsRangeGivesTheQvCamera) {
    // The modes run from 0 to 3, so 7 lies above the range and -1 below it; the valid 1 afterwards
    // shows that the setting itself is read.
    for (const char* text : {"{\"CameraMode\": 7}", "{\"CameraMode\": -1}"}) {
        write_settings(folder_, text);
        EXPECT_EQ(camera_mode_choose(false), 2) << text;
    }
    write_settings(folder_, "{\"CameraMode\": 1}");
    EXPECT_EQ(camera_mode_choose(false), 1);
}

TEST_F(HostInput, TheQvCameraKeysFollowTheTurnDirectionAndTheOldCamera) {
    struct Case {
        const char* settings;
        bool old_camera;
        s16 stick;
        u16 want;
    } cases[] = {
        {"{}", false, -32767, 0x100},                                   // left: R with the setting off
        {"{}", false, 32767, 0x200},
        {"{\"SwapCameraTurnDirection\": true}", false, -32767, 0x200},  // left: L with it on
        {"{\"SwapCameraTurnDirection\": true}", false, 32767, 0x100},
        {"{}", false, -10000, 0},                                       // not past 10000
        {"{}", true, -32767, 0},                                        // VORNAX_OLD_CAMERA: none
    };
    for (const Case& c : cases) {
        write_settings(folder_, c.settings);
        // The reset comes after the row's settings are in place and before its first step, so no
        // row works from input state left by the one before.
        host_input_reset_for_test();
        state_.camera_mode = 2;
        state_.old_camera = c.old_camera;
        host_input_step(pass_);
        PadState pad{};
        pad.right_x = c.stick;
        camera_keys_step(pass_, true, pad, 0, 0, 0);
        EXPECT_EQ(host_camera_key_word(), c.want) << c.settings << " stick " << c.stick << " old " << c.old_camera;
    }
    state_.old_camera = false;
}

TEST_F(HostInput, TheAnalogStickTurnsFromItsDeadZoneToFullScale) {
    env_set("VORNAX_ANALOG_CAMERA", "1");
    host_input_step(pass_);
    env_unset("VORNAX_ANALOG_CAMERA");
    ASSERT_EQ(state_.camera_mode, 0);
    // The setting is used as a factor on the turn, so the expected yaw holds for either direction.
    // Full deflection turns 1024 a step, and the cast lets the sum wrap as a 16-bit angle does.
    const int sign = settings_swap_camera_turn();
    PadState pad{};
    pad.right_x = 8000;
    const u16 before = host_camera_keys().yaw;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_EQ(host_camera_keys().yaw, before) << "8000 is inside the dead zone";
    pad.right_x = 32767;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    EXPECT_EQ(host_camera_keys().yaw, u16(before + 1024 * sign));
}

TEST_F(HostInput, TheWheelZoomsByAThirtySecondAndStopsAtItsLimits) {
    env_set("VORNAX_FREECAM", "1");
    host_input_step(pass_);
    env_unset("VORNAX_FREECAM");
    HostCameraKeys& k = host_camera_keys();
    // Distances count 4096 to a unit. One notch out adds a thirty-second: 409600 >> 5 = 12800, so
    // the distance becomes 422400.
    k.distance = 100 * 4096;
    k.distance_set = true;
    camera_keys_step(pass_, false, PadState{}, 0, 0, -1);  // a notch back: out
    EXPECT_EQ(k.distance, 100 * 4096 + (100 * 4096 >> 5));
    // Repeated notches run well past the limit, so equality with 8192 units, and with 48 units on
    // the way back in, shows that the distance is clamped.
    for (int i = 0; i < 400; ++i) camera_keys_step(pass_, false, PadState{}, 0, 0, -3);
    EXPECT_EQ(k.distance, 8192 * 4096);
    for (int i = 0; i < 400; ++i) camera_keys_step(pass_, false, PadState{}, 0, 0, 3);
    EXPECT_EQ(k.distance, 48 * 4096);
    EXPECT_TRUE(k.distance_set);
}

TEST_F(HostInput, ARunningPlayerPullsTheAnalogOrbitBehindHim) {
    env_set("VORNAX_ANALOG_CAMERA", "1");
    host_input_step(pass_);
    env_unset("VORNAX_ANALOG_CAMERA");
    HostCameraKeys& k = host_camera_keys();
    // He faces the camera: the orbit's yaw is his facing (0x1000).
    k.yaw = 0x1000;
    // A speed of 3 x 4096 pulls the orbit and 2 x 4096, tried at the end, does not, so the limit
    // for a running player lies between the two.
    player_record()->horzSpeed = 3 * 4096;
    int frames = 0;
    u16 last = k.yaw;
    for (; frames < 200; ++frames) {
        camera_keys_step(pass_, false, PadState{}, 0, 0, 0);
        // The double cast gives the signed step across the wrap of the 16-bit angle: from 0x0100
        // to 0xFF00 it is -0x200 and not 0xFE00.
        const s32 step = s16(u16(k.yaw - last));
        last = k.yaw;
        // The first step without movement means the pull has stopped, and frames then holds the
        // number of steps that did move the orbit.
        if (step == 0) break;
        EXPECT_LE(std::abs(step), 0x200) << "frame " << frames;
    }
    // Behind the player is 0x9000, so this is the gap that remains when the pull stops. The last
    // move starts just outside 0x800 and takes about a twentieth, some 0x66, which leaves the gap
    // above 0x700.
    const s32 left = s16(u16(0x1000 + 0x8000 - k.yaw));
    EXPECT_LE(std::abs(left), 0x800) << "stops within 0x800 of behind him";
    EXPECT_GT(std::abs(left), 0x700) << "a twentieth of the gap a frame near the end, so it stops at the edge";
    // The orbit starts 0x8000 away and stops within 0x800, so it covers at least 0x7800. At 0x200
    // a frame that takes 0x7800 / 0x200 = 60 frames, and one is allowed for the edge.
    EXPECT_GE(frames, 0x7800 / 0x200 - 1) << "at most 0x200 a frame";
    // Walking slowly does not pull.
    k.yaw = 0x1000;
    player_record()->horzSpeed = 2 * 4096;
    camera_keys_step(pass_, false, PadState{}, 0, 0, 0);
    EXPECT_EQ(k.yaw, 0x1000);
}

}  // namespace

namespace {

TEST(AnalogWalk, TheLeftStickBecomesAWalkPastItsDeadZone) {
    // The scale runs from the dead zone's edge to full deflection, 32767 - 7849 = 24918 steps for
    // 4096. At 7850 the magnitude is 4096 / 24918, which truncates to 0 although the stick does
    // walk, so walks cannot be derived from the magnitude.
    struct Case {
        s32 x, y;
        bool walks;
        s16 magnitude, wx, wy;
    } cases[] = {
        {0, 0, false, 0, 0, 0},
        {7849, 0, false, 0, 0, 0},             // the dead zone's edge
        {7850, 0, true, 0, 0, 0},              // just past it: a magnitude that rounds to 0
        {32767, 0, true, 4096, 4096, 0},       // full right
        {0, 32767, true, 4096, 0, -4096},      // full up: toward -z
        {0, -32768, true, 4096, 0, 4096},
        {32767, 32767, true, 4096, 4096, -4096},  // past full deflection: each part over the limited length
        {20383, 0, true, 2060, 2060, 0},       // (20383 - 7849) x 4096 / 24918, truncated
    };
    for (const Case& c : cases) {
        const AnalogWalk a = analog_walk_of(c.x, c.y);
        EXPECT_EQ(a.walks, c.walks) << c.x << "," << c.y;
        // Without a walk the other fields are left unchecked, so the rows make no promise about
        // them.
        if (!c.walks) continue;
        EXPECT_EQ(a.magnitude, c.magnitude) << c.x << "," << c.y;
        // The parts may differ by one from the exact value through rounding, while the magnitude
        // has to match exactly.
        EXPECT_NEAR(a.x, c.wx, 1) << c.x << "," << c.y;
        EXPECT_NEAR(a.y, c.wy, 1) << c.x << "," << c.y;
    }
    // A full turn is 0x10000, so a quarter is 0x4000. Angle 0 belongs to the stick pulled down,
    // which is toward +z.
    EXPECT_EQ(analog_walk_of(32767, 0).angle, 0x4000) << "right is a quarter turn";
    EXPECT_EQ(analog_walk_of(0, -32767).angle, 0) << "toward +z";
}

TEST_F(HostInput, TheQvShoulderWordReachesTheLocalPlayersKeys) {
    host_input_step(pass_);
    ASSERT_EQ(state_.camera_mode, 2);
    PadState pad{};
    pad.right_x = -32767;
    camera_keys_step(pass_, true, pad, 0, 0, 0);
    const u16 word = host_camera_key_word();
    // A zero word would make the comparisons below pass without anything having been published.
    ASSERT_NE(word, 0);
    u8* r = PlayerTable_GameRecord(stage_words().localPlayer);
    ASSERT_NE(r, nullptr);
    // The record holds the held keys at byte 4 and the pressed keys at byte 6, two bytes each.
    // Clearing both first means that what is read afterwards was written by the publish.
    std::memset(r + 4, 0, 4);
    analog_walk_publish();
    u16 held, pressed;
    std::memcpy(&held, r + 4, 2);
    std::memcpy(&pressed, r + 6, 2);
    EXPECT_EQ(held, word);
    EXPECT_EQ(pressed, word) << "the first frame of the hold presses it";
    EXPECT_EQ(stage_words().inputCopies[stage_words().localPlayer].held, word) << "and the Player states read it";
    // The record is wiped again while the stick is still over. That pressed then stays 0 shows
    // that the previous word is remembered outside these four bytes; compared with the wiped
    // record, the hold would look like a new press.
    std::memset(r + 4, 0, 4);
    analog_walk_publish();
    std::memcpy(&held, r + 4, 2);
    std::memcpy(&pressed, r + 6, 2);
    EXPECT_EQ(held, word);
    EXPECT_EQ(pressed, 0) << "held on: no new press";
}

// The debug menu's camera and run rows act on the frame's own modes.
TEST_F(HostInput, TheDebugMenusCameraAndRunModesTakeEffectOnTheFrame) {
    host_input_step(pass_);  // the frame is known from here on
    ASSERT_TRUE(hostcam_modes_available());
    // The rows run in order on one state, so each starts from the mode the previous one left.
    // Modes 4 and -1 are out of range, and after them the mode stays at 3 with nothing snapped or
    // seeded.
    const struct {
        int mode;
        int camera_mode;  // afterwards
        int snaps, seeds;  // added
    } rows[] = {
        {0, 0, 1, 1}, {1, 1, 0, 1}, {2, 2, 0, 0}, {3, 3, 0, 1}, {4, 3, 0, 0}, {-1, 3, 0, 0},
    };
    for (const auto& r : rows) {
        // The counters keep running over the rows, so the checks compare against the values taken
        // just before the call.
        const int snaps = g.snaps, seeds = g.seeds;
        hostcam_set_mode(r.mode);
        EXPECT_EQ(state_.camera_mode, r.camera_mode) << "mode " << r.mode;
        EXPECT_EQ(g.snaps - snaps, r.snaps) << "mode " << r.mode;
        EXPECT_EQ(g.seeds - seeds, r.seeds) << "mode " << r.mode;
    }
    const int key = settings_run_button_key(), pad = settings_run_button_pad();
    // Mode 2 comes last on purpose for the checks below: it is the value that the refused mode 3
    // must leave alone and that the settings file must give back.
    for (int mode : {1, 0, 2}) {
        host_run_mode_apply(mode);
        EXPECT_EQ(settings_run_mode(), mode);
        EXPECT_EQ(state_.run_mode, mode);
    }
    host_run_mode_apply(3);
    EXPECT_EQ(settings_run_mode(), 2) << "out of range: nothing changes";
    EXPECT_EQ(settings_run_button_key(), key) << "the run button stays";
    EXPECT_EQ(settings_run_button_pad(), pad);
    // Resetting the settings on the same folder reads them from the file again, so the mode found
    // next was stored there and not just held in memory.
    settings_reset_for_test(folder_.c_str());
    EXPECT_EQ(settings_run_mode(), 2) << "saved in the settings file (the default is analog)";

    state_.camera = nullptr;
    EXPECT_FALSE(hostcam_modes_available()) << "no game camera to orbit";
    // Without a camera even a valid mode is refused, so the 3 set by the rows above remains.
    hostcam_set_mode(0);
    EXPECT_EQ(state_.camera_mode, 3);
}

}  // namespace
