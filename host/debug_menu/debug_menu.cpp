/*
 * Turns key and pad presses into actions on a list of debug rows. debug_menu_input gathers both
 * devices into one set of bits, keeps the newly pressed ones, and uses them to open or close the
 * menu, move the selection or call run_row. Left and right mostly change a pending value in
 * g_menu, and act carries it out. Some actions work on the running game, while others start a new
 * process and ask this one to quit. g_holding records that this menu took the host menus' hold,
 * which is given back once the menu is closed.
 */
#include "host/debug_menu/debug_menu.h"

#include <cstdio>
#include <cstring>

#include "frontend/menu/menu_services.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hal/level/scene_boot.h"
#include "hal/savestate/savestate.h"
#include "hal/sdat/sound_game_services.h"
#include "host/debug_menu/debug_menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/host_input.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/quit_message.h"
#include "host/frame/world/host_camera.h"
#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "host/startup/session.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/pad.h"
#include "render/input/pad_backend.h"
#include "render/input/pad_learn.h"
#include "render/twod/twod_services.h"
#include "src/framework/scene.h"
#include "src/player/player_warp.h"
#include "src/versus/vs_mode.h"

namespace {

constexpr int kVkEnter = 13, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkF5 = 116;
constexpr u16 kPadBack = 0x0020, kPadA = 0x1000, kPadB = 0x2000;
// One bit per command, not per device. A key and a pad button for the same command merge, so
// pressing the second while the first is held makes no new press.
enum Bit : u32 { kToggle = 1, kUp = 2, kDown = 4, kLeft = 8, kRight = 16, kAct = 32, kClose = 64 };

DebugMenuState g_menu{};
// Set when the load row succeeds and cleared by debug_menu_load_row_take, so one load is reported
// once.
bool g_load_marker = false;
// The host menus' hold is this menu's: it opened holding at start-up.
bool g_holding = false;
// Minigame scene numbers with the hosted ones first; the first g_runnable entries can be started.
// g_menu.minigame is a position in this array, not a scene number.
int g_order[kDebugMenuMinigames];
int g_runnable = 0;
bool g_order_built = false;

// The second modulo is for negative values, since -1 % 4 is -1 in C++: wrap(-1, 4) gives 3. An
// empty list yields 0.
int wrap(int value, int count) { return count > 0 ? ((value % count) + count) % count : 0; }
bool level_loaded() { return level_current() >= 0; }

// The arrow keys work alongside the bound direction keys, so navigation survives any rebinding.
// Close comes only from the pad; the keyboard closes the menu with the toggle key.
u32 input_bits(bool pad_on, const PadState& pad) {
    u32 bits = 0;
    if (host_key_down(kVkF5)) bits |= kToggle;
    if (host_key_down(kVkUp) || bindings_key_action_down(0)) bits |= kUp;
    if (host_key_down(kVkDown) || bindings_key_action_down(1)) bits |= kDown;
    if (host_key_down(kVkLeft) || bindings_key_action_down(2)) bits |= kLeft;
    if (host_key_down(kVkRight) || bindings_key_action_down(3)) bits |= kRight;
    if (host_key_down(kVkEnter)) bits |= kAct;
    if (pad_on) {
        if (pad.buttons & kPadBack) bits |= kToggle;
        if (bindings_pad_action_down(pad, 0)) bits |= kUp;
        if (bindings_pad_action_down(pad, 1)) bits |= kDown;
        if (bindings_pad_action_down(pad, 2)) bits |= kLeft;
        if (bindings_pad_action_down(pad, 3)) bits |= kRight;
        if (pad.buttons & kPadA) bits |= kAct;
        if (pad.buttons & kPadB) bits |= kClose;
    }
    return bits;
}

// A refusal or a notice: the status line for 120 frames and one log line.
void status(const char* text) { savestate_status_message(text); }

int level_rows() { return debug_level_select_row_count(); }
// A negative result marks a scene row instead of a level, so callers must test it before using it
// as a level number.
int row_level(int row, int* entrance = nullptr) {
    int e = 0;
    const int level = debug_level_select_row(row, &e);
    if (entrance) *entrance = e;
    return level;
}

// On opening over the current level: the next row (cyclically) whose level is
// mounted and is not the current one.
void skip_current_level() {
    // Only a selection resting on the current level is moved; any other choice is kept. With 5
    // rows and row 3 selected, the search visits 4, 0, 1, 2 and changes nothing if none fits.
    const int current = level_current();
    const int rows = level_rows();
    if (current < 0 || rows <= 0 || row_level(g_menu.levelRow) != current) return;
    for (int step = 1; step < rows; ++step) {
        const int row = wrap(g_menu.levelRow + step, rows);
        const int level = row_level(row);
        if (level >= 0 && level != current && level_is_mounted(level)) {
            g_menu.levelRow = row;
            return;
        }
    }
}

// The multiplayer refusal applies only to opening, so a menu that is already open can still be
// closed during a session.
void toggle() {
    if (!g_menu.open && comms_fanout_enabled()) {
        // Static, so the switch is looked up at the first open attempt in a session and that
        // answer stays for the life of the process.
        static const bool override_ = switch_present("VORNAX_MP_DEBUG_MENU");
        if (!override_) {
            std::fputs("[menu] REFUSED: this process is in a multiplayer session, and every row behind this key is a single-console action the other console would not take. VORNAX_MP_DEBUG_MENU=1 overrides.\n",
                       stderr);
            return;
        }
    }
    g_menu.open = !g_menu.open;
    std::fprintf(stderr, "[menu] %s\n", g_menu.open ? "open" : "closed");
    if (g_menu.open) skip_current_level();
}

// Call this only once the replacement process has started; the callers return early on failure so
// that this run carries on.
void quit_after(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
    post_quit_message();
}

// Starts the selected row's level, in place when a level is already running, otherwise through a
// new process. Each refusal shows a status text, logs the reason and leaves the menu open.
void act_level() {
    char text[96], line[256];
    int entrance = 0;
    const int row = g_menu.levelRow;
    const int level = row_level(row, &entrance);
    if (level < 0) {
        status("that row is a scene, not a level");
        std::fprintf(stderr, "[menu] level row %d is a scene sentinel (%d), not a level -- refused, menu stays open\n", row,
                     level);
        return;
    }
    // Tested ahead of both routes: after a relaunch this process quits, so a child that couldn't
    // load the level would leave nothing running.
    if (!level_is_mounted(level)) {
        std::snprintf(text, sizeof text, "level %d is not mounted in this build", level);
        status(text);
        std::fprintf(stderr,
                     "[menu] level %d (row %d) is NOT mounted -- refused, menu stays open (a relaunch would quit this run and the child would abort)\n",
                     level, row);
        return;
    }
    if (level_loaded()) {
        // The row's entrance is used only on this route; the relaunch below passes on the level
        // alone.
        LoadLevelNoReturn(static_cast<s8>(level), static_cast<u8>(entrance), 1, 0);
        g_menu.open = false;
        std::fprintf(stderr, "[menu] closed for the level handoff (staged: level %d entrance %d)\n", level, entrance);
        return;
    }
    // The arguments are scene, then level, with -1 for the one not wanted. act_minigame fills in
    // the other one.
    if (!relaunch_self(-1, level)) {
        std::snprintf(text, sizeof text, "could not start level %d", level);
        status(text);
        std::fprintf(stderr, "[menu] level %d: could not start the level run (win32 %lu)\n", level, relaunch_last_error());
        return;
    }
    std::snprintf(line, sizeof line, "[menu] level %d (row %d): started VORNAX_LEVEL=%d, this process is quitting\n", level,
                  row, level);
    quit_after(line);
}

void act_minigame() {
    char text[96], line[256];
    int runnable = 0;
    const int* order = DebugMenu_BuildMinigameOrder(&runnable);
    const int scene = order[g_menu.minigame];
    const char* name = debug_menu_minigame_name(scene);
    // Hosted scenes fill the front of the order, so comparing the position with the count is
    // enough to tell whether this one can start.
    if (g_menu.minigame >= runnable) {
        std::snprintf(text, sizeof text, "%s (%d) is not wired yet", name, scene);
        status(text);
        std::fprintf(stderr, "[menu] minigame %d (%s) is not a hosted scene yet -- refused, menu stays open\n", scene, name);
        return;
    }
    if (!relaunch_self(scene, -1)) {
        std::snprintf(text, sizeof text, "could not start scene %d", scene);
        status(text);
        std::fprintf(stderr, "[menu] minigame %d: could not start the scene run (win32 %lu)\n", scene, relaunch_last_error());
        return;
    }
    std::snprintf(line, sizeof line,
                  "[menu] minigame %d (%s): started VORNAX_SCENE=%d VORNAX_DUAL_SCREEN=1, this process is quitting\n",
                  scene, name, scene);
    quit_after(line);
}

// Serves both the VS map and the VS mode row. The map number is turned into a level first, because
// mounting is checked by level, while the relaunch takes the map.
void act_versus() {
    char text[96], line[256];
    const int map = g_menu.vsMap;
    const int level = vs_map_level(map);
    if (!level_is_mounted(level)) {
        std::snprintf(text, sizeof text, "VS map %d (level %d) is not mounted", map, level);
        status(text);
        std::fprintf(stderr, "[menu] VS map %d is level %d (overlay %d), NOT mounted -- refused, menu stays open\n", map,
                     level, rom_level_overlay_number(level));
        return;
    }
    if (!relaunch_vs(map)) {
        std::snprintf(text, sizeof text, "could not start VS map %d", map);
        status(text);
        std::fprintf(stderr, "[menu] VS map %d: could not start the VS run (win32 %lu)\n", map, relaunch_last_error());
        return;
    }
    std::snprintf(line, sizeof line, "[menu] VS map %d (level %d): started VORNAX_VS_MAP=%d, this process is quitting\n",
                  map, level, map);
    quit_after(line);
}

void act_warp() {
    s32 x = 0, y = 0, z = 0, yaw = 0;
    if (!level_entrance_record(g_menu.entrance, &x, &y, &z, &yaw)) return;
    // Entrance positions are whole units and the warp takes 12 fraction bits, so 100 becomes
    // 409600. Yaw is passed on unscaled.
    player_warp_to(game_player_actor(GetLocalPlayerIndex()), x * 4096, y * 4096, z * 4096, static_cast<s16>(yaw));
    std::fprintf(stderr, "[menu] warp to entrance %d (%d, %d, %d)\n", g_menu.entrance, x, y, z);
}

void act_pad_layout() {
    PadRaw raw{};
    // Learning needs a live raw pad, so with none present the row explains itself and stops.
    if (!pad_raw_state(&raw) || !raw.live) {
        status("no DirectInput pad live (XInput pads need no learning)");
        return;
    }
    // When learning doesn't start, this returns before the first prompt, so nobody is asked to
    // press a button that nothing is waiting for.
    if (!pad_layout_learn_start()) return;
    char text[96];
    std::snprintf(text, sizeof text, "%d/%d %s (esc quits, bksp skips)", 1, kPadLearnSteps, "press the BOTTOM face button");
    status(text);
    std::fprintf(stderr, "[pad] learning a layout for %s (%04x:%04x)\n", raw.name[0] ? raw.name : "controller",
                 static_cast<unsigned>(raw.vendor_id), static_cast<unsigned>(raw.product_id));
}

// Left and right (step -1 or +1) cycle the row's value; act (step 0) performs it.
void run_row(int step) {
    const int k = g_menu.row;
    // These rows act on the loaded level or its player. The test comes before the switch, so it
    // blocks left and right as well as act.
    if (!level_loaded() && (k == kRowWarp || k == kRowExitCourse || k == kRowCharacter)) {
        status("that row needs a level (this is a scene)");
        std::fprintf(stderr, "[menu] row %d needs a level and this run is a scene -- refused, menu stays open\n", k);
        return;
    }
    switch (k) {
        case kRowWarp:
            // With no entrances the count is 0, and wrap then keeps the selection at 0.
            if (step) g_menu.entrance = wrap(g_menu.entrance + step, level_entrance_count());
            else act_warp();
            break;
        case kRowLevel:
            if (step) g_menu.levelRow = wrap(g_menu.levelRow + step, level_rows());
            else act_level();
            break;
        case kRowMinigame:
            if (step) g_menu.minigame = wrap(g_menu.minigame + step, kDebugMenuMinigames);
            else act_minigame();
            break;
        case kRowVsMap:
            if (step) g_menu.vsMap = wrap(g_menu.vsMap + step, 4);
            else act_versus();
            break;
        // Left and right do nothing here; act starts the same run as the VS map row.
        case kRowVsMode:
            if (!step) act_versus();
            break;
        case kRowExitCourse:
            if (!step) {
                std::fputs("[menu] ExitLevel()\n", stderr);
                ExitLevelAfterStar();
            }
            break;
        case kRowCharacter:
            // Cycling only changes the pending choice, and the player is swapped on act.
            // appliedCharacter keeps the last one swapped in, which can differ from the choice
            // shown.
            if (step) {
                g_menu.character = wrap(g_menu.character + step, 4);
            } else {
                static const char* const names[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
                std::fprintf(stderr, "[menu] becoming %s\n", names[g_menu.character]);
                player_swap_character(game_player_actor(GetLocalPlayerIndex()), g_menu.character);
                g_menu.appliedCharacter = g_menu.character;
            }
            break;
        // Left, right and act all flip this switch, as they do for the stats row, because step
        // isn't looked at.
        case kRowFakeSnap:
            g_menu.fakeSnap = !g_menu.fakeSnap;
            std::fprintf(stderr, "[menu] fake snap %s\n", g_menu.fakeSnap ? "ON" : "off");
            break;
        case kRowStats:
            g_menu.statsOverlay = !g_menu.statsOverlay;
            break;
        case kRowCamera:
            // Without camera modes the row ignores cycling too, so the pending mode can't drift
            // away unseen.
            if (!hostcam_modes_available()) break;
            if (step) {
                g_menu.cameraMode = wrap(g_menu.cameraMode + step, 4);
            } else {
                hostcam_set_mode(g_menu.cameraMode);
                std::fprintf(stderr, "[menu] camera %s\n", camera_mode_name(g_menu.cameraMode));
            }
            break;
        // Cycling selects a mode without applying it; host_run_mode_apply runs only on act, so
        // passing through a mode has no effect on play.
        case kRowRunMode: {
            static const char* const names[3] = {"button", "analog", "auto"};
            if (step) {
                g_menu.runMode = wrap(g_menu.runMode + step, 3);
            } else {
                host_run_mode_apply(g_menu.runMode);
                std::fprintf(stderr, "[run] mode %s\n", names[g_menu.runMode]);
            }
            break;
        }
        case kRowRebindRun:
            // This only arms the capture; the new button is picked up later, outside this call.
            if (!step) {
                run_capture_arm();
                status("press the new run button (esc cancels)");
            }
            break;
        case kRowPadLayout:
            if (!step) act_pad_layout();
            break;
        case kRowRecorder:
            break;
        case kRowSaveState:
            if (!step) savestate_key_save("the menu's save row", savestate_disk_enabled());
            break;
        case kRowLoadState:
            // The marker is raised only if the load succeeded, so a failed load isn't reported to
            // the taker.
            if (!step && savestate_key_load()) g_load_marker = true;
            break;
        default:
            break;
    }
}

}  // namespace

DebugMenuState& debug_menu_state() { return g_menu; }
bool debug_menu_is_open() { return g_menu.open; }
// Goes through toggle, so the multiplayer refusal and the skip past the current level apply. The
// guard keeps a second call from closing the menu.
void debug_menu_open() {
    if (!g_menu.open) toggle();
}

// Writes the flag directly, with no multiplayer refusal, log line or row skip. If this closes a
// menu that holds, the hold lasts until the next debug_menu_input.
void debug_menu_set_open(bool open) { g_menu.open = open; }

// Opening can be refused, so the hold is taken only after checking that the menu is open.
// g_holding marks the hold as this menu's own, without which input_step would ignore its own
// input.
void debug_menu_open_holding() {
    debug_menu_open();
    if (!g_menu.open) return;
    g_holding = true;
    host_menu_hold_set(true);
}

bool debug_menu_holds() { return g_holding; }

bool debug_menu_load_row_take() {
    const bool taken = g_load_marker;
    g_load_marker = false;
    return taken;
}

const char* DebugMenu_LevelName(int level) { return level_name(level); }

// The result may point past the prefix inside the string from hosted_scene_name, so it lives only
// as long as that string and must not be freed.
const char* debug_menu_minigame_name(int scene) {
    const char* name = hosted_scene_name(scene);
    if (std::strncmp(name, "SCENE_MG_", 9) == 0) name += 9;
    return name;
}

// Pass 0 collects hosted scenes and pass 1 the rest, each in scene order. If only the second and
// fourth of four were hosted, the order would be 2, 4, 1, 3 with 2 runnable. It is built once, so
// later hosting changes don't show until a reset, and the returned array is shared.
const int* DebugMenu_BuildMinigameOrder(int* runnable) {
    if (!g_order_built) {
        g_order_built = true;
        int n = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kDebugMenuMinigames; ++i) {
                const int scene = kDebugMenuFirstMinigame + i;
                if ((scene_is_hosted(scene) != 0) == (pass == 0)) g_order[n++] = scene;
            }
        // Since hosted scenes come first, the last hosted position plus one is also their count.
        for (int i = 0; i < kDebugMenuMinigames; ++i)
            if (scene_is_hosted(g_order[i])) g_runnable = i + 1;
    }
    if (runnable) *runnable = g_runnable;
    return g_order;
}

namespace {

void input_step(bool pad_on, const PadState& pad) {
    const u32 bits = input_bits(pad_on, pad);
    // Only bits that were up last time count: with Up held (2) and act newly pressed, 34 & ~2
    // leaves 32. A held button therefore acts once and doesn't repeat.
    const u32 edges = bits & ~g_menu.previousBits;
    // Stored before the early returns, so a button held while another menu has the input isn't
    // taken for a new press afterwards.
    g_menu.previousBits = bits;
    // The pause menu gets the input first. A hold taken by another menu blocks this one, but its
    // own hold doesn't.
    if (pause_menu_input(pad_on, pad) || (host_menu_hold() && !g_holding)) return;
    if (edges & kToggle) toggle();
    if (!g_menu.open) return;
    if (edges & kClose) {
        g_menu.open = false;
        // The close button is still down at this point; the flag lets the filter keep that same
        // press from reaching the game as well.
        g_menu.closedByButton = true;
        std::fputs("[menu] closed\n", stderr);
        return;
    }
    // Movement comes before the row actions, so when Down and act arrive together, act applies to
    // the newly selected row.
    if (edges & kUp) g_menu.row = wrap(g_menu.row - 1, kDebugMenuRows);
    if (edges & kDown) g_menu.row = wrap(g_menu.row + 1, kDebugMenuRows);
    if (edges & kLeft) run_row(-1);
    if (edges & kRight) run_row(+1);
    if (edges & kAct) run_row(0);
}

}  // namespace

void debug_menu_input(bool pad_on, const PadState& pad) {
    input_step(pad_on, pad);
    // However the menu closed, a hold it took at start-up goes with it.
    if (g_holding && !g_menu.open) {
        g_holding = false;
        host_menu_hold_set(false);
    }
}

// The close-button filter's flag (frontend/menu): set when a button closed
// the menu, cleared by the filter once that button is up.
bool* debug_menu_release_flag() { return &g_menu.closedByButton; }

void debug_menu_reset_for_test() {
    // The hold is released while g_holding still shows whose it is; a hold taken by another menu
    // is left alone.
    if (g_holding) host_menu_hold_set(false);
    g_holding = false;
    g_menu = {};
    g_load_marker = false;
    g_order_built = false;
    // The order builder sets this only when it finds a hosted scene, so an old count would survive
    // a rebuild that finds none.
    g_runnable = 0;
}
